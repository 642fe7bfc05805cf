// Shown in place of the hotspot cards while no hotspot is watched. It has no header, so it
// cannot be dragged (other tiles can be dropped onto it).

export interface NoHotspotsCardProps {
  onAdd: () => void;
  onDemo: () => void;
}

export function NoHotspotsCard({ onAdd, onDemo }: NoHotspotsCardProps) {
  return (
    <section class="card" aria-label="No hotspots yet" style={{ padding: "1.25rem" }}>
      <h2 class="label" style={{ fontSize: "1rem" }}>
        No hotspots yet
      </h2>
      <p class="m-0 mt-3 text-sm text-mid">
        Add the Pi-Star or WPSD hotspots you want to watch. You need each one's address and, once, its password so
        this PC can be given a key. The monitor only reads; it never changes a hotspot's settings.
      </p>
      <div class="mt-4 flex gap-2">
        <button type="button" class="btn btn-primary" onClick={onAdd}>
          Add hotspot
        </button>
        <button type="button" class="btn" onClick={onDemo}>
          Try demo mode
        </button>
      </div>
    </section>
  );
}
