// Stand-in for a dialog that this build does not have yet: the overlay with its title and a
// close button, so every action that opens a dialog still shows where it leads.

export interface PendingDialogProps {
  title: string;
  onClose: () => void;
}

export function PendingDialog({ title, onClose }: PendingDialogProps) {
  return (
    <div
      class="fixed inset-0 flex items-center justify-center bg-black/60 p-6"
      style={{ zIndex: 10 }}
      role="dialog"
      aria-modal="true"
      aria-label={title}
    >
      <div class="card w-full max-w-md p-5">
        <div class="flex items-center">
          <h2 class="label flex-1" style={{ fontSize: "1rem" }}>
            {title}
          </h2>
          <button type="button" class="btn btn-ghost px-2" aria-label="Close" onClick={onClose}>
            ✕
          </button>
        </div>
        <p class="m-0 mt-3 text-sm text-mid">This part of Harnwick is not in this build yet.</p>
      </div>
    </div>
  );
}
