// Where the decode listener listens: address (with presets) and port, saved with save_udp.

import { useState } from "preact/hooks";
import { errorText } from "../bridge";
import { Modal } from "./Modal";
import { AddressPortRow, FormButtons, MessageBox, runSave, useAlive } from "./parts";
import { UDP_ADDRESS_WARNING, UDP_PORT_WARNING, UDP_PRESETS, ipv4Chars, isIpv4, portInRange } from "./forms";

export interface UdpDialogProps {
  /** The stored listen address and port (null while the listener is off). */
  host: string | null;
  port: number | null;
  /** Saves both (null and null switch the listener off) and applies the new state. */
  onSave: (host: string | null, port: number | null) => Promise<void>;
  onClose: () => void;
}

export function UdpDialog({ host, port, onSave, onClose }: UdpDialogProps) {
  const [address, setAddress] = useState(host ?? "127.0.0.1");
  const [portText, setPortText] = useState(port === null ? "2238" : String(port));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const alive = useAlive();

  const addressOk = isIpv4(address);
  const portOk = portInRange(portText, 1024, 65535);
  const preset = UDP_PRESETS.find((p) => p.address === address.trim());
  const save = (h: string | null, p: number | null) =>
    runSave(() => onSave(h, p), { alive, setBusy, setError, onDone: onClose }, errorText);

  const submit = (e: Event) => {
    e.preventDefault();
    if (busy || !addressOk || !portOk) return;
    save(address.trim(), Number(portText));
  };

  return (
    <Modal title="UDP decodes" onClose={onClose}>
      <form class="dlg-form" onSubmit={submit}>
        <p class="dlg-intro">
          Shows what a decoder (WSJT-X, JTDX, MSHV, the Corvane Decoder) is decoding. Choose where to listen, then add
          the same address and port as a UDP destination in the decoder. Only one program can listen on a port (a
          multicast group can be shared). This only listens.
        </p>
        <div class="dlg-block">
          <span class="small-label">Listen on</span>
          <div class="dlg-chips">
            {UDP_PRESETS.map((p) => (
              <button
                type="button"
                key={p.address}
                class="chip"
                data-on={String(preset === p)}
                aria-pressed={preset === p}
                onClick={() => setAddress(p.address)}
              >
                {p.label}
              </button>
            ))}
          </div>
        </div>
        <AddressPortRow
          label="IP address"
          placeholder="IP address, for example 127.0.0.1"
          keep={ipv4Chars}
          address={address}
          setAddress={setAddress}
          port={portText}
          setPort={setPortText}
          portWidth="7rem"
        />
        {preset && <p class="dlg-intro" style={{ fontSize: "0.75rem" }}>{preset.hint}</p>}
        {address !== "" && !addressOk && <p class="dlg-warn">{UDP_ADDRESS_WARNING}</p>}
        {portText !== "" && !portOk && <p class="dlg-warn">{UDP_PORT_WARNING}</p>}
        {error !== null && <MessageBox tone="bad" text={error} />}
        <FormButtons
          left={port !== null ? { label: "Stop listening", onClick: () => save(null, null), disabled: busy } : null}
          onCancel={onClose}
          submitLabel="Save"
          submitDisabled={busy || !addressOk || !portOk}
        />
      </form>
    </Modal>
  );
}
