// The operator's own callsign, shown in the top bar; saved with save_callsign.

import { useState } from "preact/hooks";
import { errorText } from "../bridge";
import { Modal } from "./Modal";
import { FormButtons, MessageBox, runSave, useAlive } from "./parts";

export interface CallsignDialogProps {
  /** The stored callsign, or null. */
  call: string | null;
  /** Saves the text (empty removes it) and applies the new state. */
  onSave: (text: string) => Promise<void>;
  onClose: () => void;
}

export function CallsignDialog({ call, onSave, onClose }: CallsignDialogProps) {
  const [text, setText] = useState(call ?? "");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const alive = useAlive();
  const save = (t: string) => runSave(() => onSave(t), { alive, setBusy, setError, onDone: onClose }, errorText);

  const submit = (e: Event) => {
    e.preventDefault();
    if (busy || text.trim() === "") return;
    save(text);
  };

  return (
    <Modal title="Your callsign" onClose={onClose}>
      <form class="dlg-form" onSubmit={submit}>
        <p class="dlg-intro">Shown in the middle of the top bar, next to the UTC and local time.</p>
        <input
          class="dlg-field dlg-mono"
          data-autofocus
          autocomplete="off"
          aria-label="Your callsign"
          placeholder="Your callsign"
          value={text}
          onInput={(e) => {
            const field = e.currentTarget;
            const upper = field.value.toUpperCase();
            if (field.value !== upper) {
              const at = field.selectionStart;
              field.value = upper;
              if (at !== null) field.setSelectionRange(at, at);
            }
            setText(upper);
          }}
        />
        {error !== null && <MessageBox tone="bad" text={error} />}
        <FormButtons
          left={call !== null ? { label: "Remove", onClick: () => save(""), disabled: busy } : null}
          onCancel={onClose}
          submitLabel="Save"
          submitDisabled={busy || text.trim() === ""}
        />
      </form>
    </Modal>
  );
}
