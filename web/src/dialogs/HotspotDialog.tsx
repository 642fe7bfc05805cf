// Adds or edits a hotspot: name, address, user and port, saved with save_hotspot.

import { useState } from "preact/hooks";
import { errorText } from "../bridge";
import type { HotspotConfig } from "../types";
import { Modal } from "./Modal";
import { FormButtons, LabelledField, MessageBox, runSave, useAlive } from "./parts";
import { hotspotRecord, readHotspotPort } from "./forms";

export interface HotspotDialogProps {
  /** The stored record to edit, or null for a new hotspot. */
  stored: HotspotConfig | null;
  /** Saves the record; the opener applies the new state and closes the dialog. */
  onSave: (record: HotspotConfig) => Promise<unknown>;
  onClose: () => void;
}

const NEW_HOTSPOT: HotspotConfig = { id: "", name: "", host: "", user: "pi-star", port: null, enabled: true };

export function HotspotDialog({ stored, onSave, onClose }: HotspotDialogProps) {
  const base = stored ?? NEW_HOTSPOT;
  const [name, setName] = useState(base.name);
  const [host, setHost] = useState(base.host);
  const [user, setUser] = useState(base.user);
  const [port, setPort] = useState(base.port === null ? "" : String(base.port));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const alive = useAlive();

  const submit = (e: Event) => {
    e.preventDefault();
    if (busy) return;
    const read = readHotspotPort(port);
    if ("error" in read) {
      setError(read.error);
      return;
    }
    runSave(() => onSave(hotspotRecord(base, { name, host, user }, read.port)), { alive, setBusy, setError, onDone: () => {} }, errorText);
  };

  return (
    <Modal title={stored ? "Edit hotspot" : "Add hotspot"} onClose={onClose}>
      <form class="dlg-form" onSubmit={submit}>
        <LabelledField label="Name" hint="Shown on the card, for example Pi-Star DMR.">
          <input
            class="dlg-field dlg-glow"
            data-autofocus
            required
            value={name}
            onInput={(e) => setName(e.currentTarget.value)}
          />
        </LabelledField>
        <LabelledField label="Address" hint="The Pi's IP address or name, for example 192.168.1.50 or pi-star.local.">
          <input
            class="dlg-field dlg-glow"
            required
            spellcheck={false}
            value={host}
            onInput={(e) => setHost(e.currentTarget.value)}
          />
        </LabelledField>
        <div class="dlg-row">
          <div class="dlg-grow">
            <LabelledField label="User" hint="Pi-Star and WPSD use pi-star.">
              <input
                class="dlg-field dlg-glow"
                required
                spellcheck={false}
                value={user}
                onInput={(e) => setUser(e.currentTarget.value)}
              />
            </LabelledField>
          </div>
          <div class="dlg-grow">
            <LabelledField label="Port" hint="Leave empty for 22.">
              <input
                class="dlg-field dlg-glow"
                inputMode="numeric"
                value={port}
                onInput={(e) => setPort(e.currentTarget.value)}
              />
            </LabelledField>
          </div>
        </div>
        {error !== null && <MessageBox tone="bad" text={error} />}
        <FormButtons onCancel={onClose} submitLabel={busy ? "Saving…" : "Save hotspot"} submitDisabled={busy} />
      </form>
    </Modal>
  );
}
