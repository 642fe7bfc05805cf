// The MeshCore companion radio on the WiFi: address, port and message reading, saved with
// save_meshcore.

import { useState } from "preact/hooks";
import { errorText } from "../bridge";
import { Modal } from "./Modal";
import { AddressPortRow, FormButtons, MessageBox, runSave, useAlive } from "./parts";
import { MESH_ADDRESS_WARNING, isMeshHost, noSpaces, portInRange } from "./forms";

export interface MeshcoreDialogProps {
  host: string | null;
  port: number | null;
  readMessages: boolean;
  /** Saves the three (null host and port switch MeshCore off) and applies the new state. */
  onSave: (host: string | null, port: number | null, readMessages: boolean) => Promise<void>;
  onClose: () => void;
}

export function MeshcoreDialog({ host, port, readMessages, onSave, onClose }: MeshcoreDialogProps) {
  const [address, setAddress] = useState(host ?? "");
  const [portText, setPortText] = useState(port === null ? "5000" : String(port));
  const [reads, setReads] = useState(readMessages);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const alive = useAlive();

  const addressOk = isMeshHost(address);
  const portOk = portInRange(portText, 1, 65535);
  const save = (h: string | null, p: number | null) =>
    runSave(() => onSave(h, p, reads), { alive, setBusy, setError, onDone: onClose }, errorText);

  const submit = (e: Event) => {
    e.preventDefault();
    if (busy || !addressOk || !portOk) return;
    save(address.trim(), Number(portText));
  };

  return (
    <Modal title="MeshCore" onClose={onClose}>
      <form class="dlg-form" onSubmit={submit}>
        <p class="dlg-intro">
          Connects to a MeshCore companion radio that is on your WiFi (the WiFi companion firmware, TCP port 5000) and
          shows its name, the nodes it has heard, battery and messages. It never transmits. The radio accepts one
          connection at a time, so close the MeshCore app or web page that is using it first.
        </p>
        <AddressPortRow
          label="Radio address"
          placeholder="Radio address, for example 192.168.1.60"
          keep={noSpaces}
          address={address}
          setAddress={setAddress}
          port={portText}
          setPort={setPortText}
          portWidth="6rem"
        />
        <label class="dlg-check">
          <input type="checkbox" checked={reads} onChange={(e) => setReads(e.currentTarget.checked)} />
          <span>
            Show messages. Reading a message takes it off the radio's waiting list, so leave this off if another app
            should still receive them.
          </span>
        </label>
        {address !== "" && !addressOk && <p class="dlg-warn">{MESH_ADDRESS_WARNING}</p>}
        {error !== null && <MessageBox tone="bad" text={error} />}
        <FormButtons
          left={host !== null ? { label: "Disconnect", onClick: () => save(null, null), disabled: busy } : null}
          onCancel={onClose}
          submitLabel="Save"
          submitDisabled={busy || !addressOk || !portOk}
        />
      </form>
    </Modal>
  );
}
