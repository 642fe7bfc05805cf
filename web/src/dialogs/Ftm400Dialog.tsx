// The FTM-400's serial feed: COM port (with the ports found) and speed, saved with save_ftm400.

import { useEffect, useState } from "preact/hooks";
import { errorText } from "../bridge";
import { platformWords } from "../platformWords";
import type { SerialPortEntry } from "../types";
import { Modal } from "./Modal";
import { FormButtons, MessageBox, filteredInput, placeholderRoom, runSave, useAlive } from "./parts";
import { FTM_SPEEDS, noSpaces, serialChipText } from "./forms";

export interface Ftm400DialogProps {
  port: string | null;
  baud: number | null;
  /** Lists the serial ports once when the dialog opens (a failure is ignored). */
  listPorts: () => Promise<SerialPortEntry[]>;
  /** Saves both (null and null stop the reader) and applies the new state. */
  onSave: (port: string | null, baud: number | null) => Promise<void>;
  onClose: () => void;
}

export function Ftm400Dialog({ port, baud, listPorts, onSave, onClose }: Ftm400DialogProps) {
  const [name, setName] = useState(port ?? "");
  const [speed, setSpeed] = useState(baud ?? 9600);
  const [ports, setPorts] = useState<SerialPortEntry[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const alive = useAlive();

  useEffect(() => {
    listPorts().then(
      (found) => {
        if (!alive.current || !Array.isArray(found)) return;
        setPorts(found);
        if (found.length > 0) setName((current) => (current === "" ? found[0].name : current));
      },
      () => {
        // No list: the port is typed by hand.
      },
    );
  }, []);

  const save = (p: string | null, b: number | null) =>
    runSave(() => onSave(p, b), { alive, setBusy, setError, onDone: onClose }, errorText);
  const submit = (e: Event) => {
    e.preventDefault();
    if (busy || name.trim() === "") return;
    save(name.trim(), speed);
  };

  return (
    <Modal title="FTM-400" onClose={onClose}>
      <form class="dlg-form" onSubmit={submit}>
        <p class="dlg-intro">
          Reads what the FTM-400 sends out of its COM port: the GPS position and the APRS stations it receives. It never
          sends anything to the radio, and the radio does not report its frequency this way. Only one program can use
          the port, so close any APRS or GPS program that has it. On the radio, set the COM port output to GPS or packet
          data in its menu, at the same speed as below.
        </p>
        <div class="dlg-row dlg-row-wrap">
          <input
            class="dlg-field dlg-mono dlg-grow"
            style={{ minWidth: placeholderRoom(platformWords.serialPortPlaceholder) }}
            data-autofocus
            aria-label={platformWords.serialPortLabel}
            placeholder={platformWords.serialPortPlaceholder}
            list="ftm-ports"
            value={name}
            onInput={filteredInput(noSpaces, setName)}
          />
          <datalist id="ftm-ports">
            {ports.map((p, i) => (
              <option key={i} value={p.name} label={p.description} />
            ))}
          </datalist>
          <select
            class="dlg-field dlg-mono"
            style={{ width: "7rem", flex: "none" }}
            aria-label="Speed"
            value={String(speed)}
            onChange={(e) => setSpeed(Number(e.currentTarget.value))}
          >
            {FTM_SPEEDS.map((s) => (
              <option key={s} value={String(s)}>
                {s}
              </option>
            ))}
          </select>
        </div>
        {ports.length > 0 && (
          <div class="dlg-chips">
            {ports.map((p, i) => (
              <button
                type="button"
                key={i}
                class="chip verbatim"
                data-on={String(name === p.name)}
                aria-pressed={name === p.name}
                onClick={() => setName(p.name)}
              >
                {serialChipText(p.name, p.description)}
              </button>
            ))}
          </div>
        )}
        {error !== null && <MessageBox tone="bad" text={error} />}
        <FormButtons
          left={port !== null ? { label: "Stop reading", onClick: () => save(null, null), disabled: busy } : null}
          onCancel={onClose}
          submitLabel="Save"
          submitDisabled={busy || name.trim() === ""}
        />
      </form>
    </Modal>
  );
}
