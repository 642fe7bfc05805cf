// Installs the program's SSH key on one hotspot's Pi with its password, typed once here and
// never kept anywhere else.

import { useState } from "preact/hooks";
import { errorText } from "../bridge";
import type { HotspotConfig, InstallResult } from "../types";
import { Modal } from "./Modal";
import { ButtonRow, FormButtons, MessageBox, useAlive } from "./parts";

export interface InstallKeyDialogProps {
  hotspot: HotspotConfig;
  /** Asks install_key; the opener reloads the state when the result is ok. */
  onInstall: (id: string, password: string) => Promise<InstallResult>;
  /** Closes this dialog and opens the manual key set-up. */
  onManual: () => void;
  onClose: () => void;
}

export function InstallKeyDialog({ hotspot, onInstall, onManual, onClose }: InstallKeyDialogProps) {
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<InstallResult | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const alive = useAlive();

  const submit = (e: Event) => {
    e.preventDefault();
    if (busy || password === "") return;
    setBusy(true);
    setRefusal(null);
    onInstall(hotspot.id, password).then(
      (answer) => {
        if (!alive.current) return;
        setPassword("");
        setResult(answer);
        setBusy(false);
      },
      (err) => {
        if (!alive.current) return;
        setRefusal(errorText(err));
        setBusy(false);
      },
    );
  };

  const title = `Install key on ${hotspot.name}`;
  if (result?.ok) {
    return (
      <Modal title={title} onClose={onClose}>
        <MessageBox tone={result.keyLoginWorks ? "ok" : "warn"} text={result.message} />
        <ButtonRow>
          <button type="button" class="btn btn-primary" data-autofocus onClick={onClose}>
            Done
          </button>
        </ButtonRow>
      </Modal>
    );
  }
  return (
    <Modal title={title} onClose={onClose}>
      <form class="dlg-form" onSubmit={submit}>
        <p class="dlg-intro">
          Type the password for{" "}
          <span class="dlg-mono dlg-name text-hi">
            {hotspot.user}@{hotspot.host}
          </span>
          . It is used once to add this PC's key and is not saved. The Pi's disk is unlocked for a moment and locked
          again.
        </p>
        <input
          class="dlg-field"
          type="password"
          data-autofocus
          autocomplete="off"
          aria-label="Pi password"
          placeholder="Pi password"
          value={password}
          onInput={(e) => setPassword(e.currentTarget.value)}
        />
        {result && !result.ok && <MessageBox tone="bad" text={result.message} />}
        {refusal !== null && <MessageBox tone="bad" text={refusal} />}
        <FormButtons
          left={{ label: "Show manual steps", onClick: onManual }}
          onCancel={onClose}
          submitLabel={busy ? "Installing…" : "Install key"}
          submitDisabled={busy || password === ""}
        />
      </form>
    </Modal>
  );
}
