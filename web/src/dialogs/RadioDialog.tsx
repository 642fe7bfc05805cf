// Adds or edits a transceiver read through OmniRig or UDP messages, saved with save_radio.

import { useState } from "preact/hooks";
import { errorText } from "../bridge";
import { platformWords, type PlatformWords } from "../platformWords";
import type { RadioConfig } from "../types";
import { Modal } from "./Modal";
import { FormButtons, LabelledField, MessageBox, runSave, useAlive } from "./parts";
import { radioFields, radioRecord, type RadioFields } from "./forms";

export interface RadioDialogProps {
  /** The stored record to edit, or null for a new radio. */
  stored: RadioConfig | null;
  /** Saves the record; the opener applies the new state and closes the dialog. */
  onSave: (record: RadioConfig) => Promise<unknown>;
  onClose: () => void;
  /** The system's words (the build's own unless a test gives others). */
  words?: PlatformWords;
}

export function RadioDialog({ stored, onSave, onClose, words = platformWords }: RadioDialogProps) {
  const [fields, setFields] = useState<RadioFields>(() => radioFields(stored, words.newRadioReader));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const alive = useAlive();
  const set = (patch: Partial<RadioFields>) => setFields((f) => ({ ...f, ...patch }));

  const submit = (e: Event) => {
    e.preventDefault();
    if (busy) return;
    const built = radioRecord(stored, fields);
    if ("error" in built) {
      setError(built.error);
      return;
    }
    runSave(() => onSave(built.radio), { alive, setBusy, setError, onDone: () => {} }, errorText);
  };

  return (
    <Modal title={stored ? "Edit radio" : "Add radio"} onClose={onClose}>
      <form class="dlg-form" onSubmit={submit}>
        <LabelledField label="Name" hint="Shown on the card, for example FT-710.">
          <input
            class="dlg-field dlg-glow"
            data-autofocus
            required
            value={fields.name}
            onInput={(e) => set({ name: e.currentTarget.value })}
          />
        </LabelledField>
        <LabelledField label="Read the radio with">
          <select
            class="dlg-field dlg-glow"
            value={fields.kind}
            onChange={(e) => set({ kind: e.currentTarget.value === "udp" ? "udp" : "omnirig" })}
          >
            <option value="omnirig">{words.omnirigOption}</option>
            <option value="udp">UDP messages from a program</option>
          </select>
        </LabelledField>
        {fields.kind === "omnirig" ? (
          <LabelledField
            label="OmniRig rig"
            hint="OmniRig lets this monitor and your other programs share the radio. The monitor only reads."
          >
            <select
              class="dlg-field dlg-glow"
              value={String(fields.rig)}
              onChange={(e) => set({ rig: e.currentTarget.value === "2" ? 2 : 1 })}
            >
              <option value="1">Rig 1</option>
              <option value="2">Rig 2</option>
            </select>
          </LabelledField>
        ) : (
          <LabelledField
            label="UDP port"
            hint="Listens on this PC for WSJT-X style messages. Pick a port no other program listens on, and add it as an extra destination in the program that sends them."
          >
            <input
              class="dlg-field dlg-glow"
              inputMode="numeric"
              value={fields.port}
              onInput={(e) => set({ port: e.currentTarget.value })}
            />
          </LabelledField>
        )}
        {error !== null && <MessageBox tone="bad" text={error} />}
        <FormButtons onCancel={onClose} submitLabel={busy ? "Saving…" : "Save radio"} submitDisabled={busy} />
      </form>
    </Modal>
  );
}
