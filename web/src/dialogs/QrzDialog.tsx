// The QRZ login: saved and tested with save_qrz, or removed. The password lives only in this
// dialog's field. Only the answer to the latest action changes the dialog, and a removal waits
// for a save that is still running, so the message always tells what is stored.

import { useRef, useState } from "preact/hooks";
import { errorText } from "../bridge";
import { platformWords, type PlatformWords } from "../platformWords";
import type { QrzResult } from "../types";
import { Modal } from "./Modal";
import { FormButtons, MessageBox, useAlive } from "./parts";
import { PathText } from "../shared/PathText";
import { qrzSaveMessage, type Tone } from "./forms";

export interface QrzDialogProps {
  /** The saved user name, or null when no login is saved (follows the page's state). */
  user: string | null;
  /** The full path of settings.json (the state's `settingsPath`). */
  settingsPath: string;
  /** Asks save_qrz; the opener clears the QRZ answers and reloads the state after each answer. */
  onSave: (username: string, password: string) => Promise<QrzResult>;
  onClose: () => void;
  /** The system's words (the build's own unless a test gives others). */
  words?: PlatformWords;
}

type Message = { tone: Tone; text: string } | null;

export function QrzDialog({ user, settingsPath, onSave, onClose, words = platformWords }: QrzDialogProps) {
  const [username, setUsername] = useState(user ?? "");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<Message>(null);
  const alive = useAlive();
  const latest = useRef(0);
  const running = useRef<Promise<void> | null>(null);
  const current = (action: number) => alive.current && action === latest.current;

  const submit = (e: Event) => {
    e.preventDefault();
    if (busy || username.trim() === "") return;
    const action = ++latest.current;
    setBusy(true);
    setMessage(null);
    const run = onSave(username, password).then(
      (answer) => {
        if (!current(action)) return;
        setPassword("");
        setMessage(qrzSaveMessage(answer));
      },
      (err) => {
        if (current(action)) setMessage({ tone: "bad", text: errorText(err) });
      },
    );
    running.current = run;
    run.then(() => {
      if (running.current === run) running.current = null;
      if (alive.current) setBusy(false);
    });
  };

  const remove = () => {
    const action = ++latest.current;
    setUsername("");
    setPassword("");
    setMessage(null);
    (running.current ?? Promise.resolve())
      .then(() => onSave("", ""))
      .then(
        () => {
          if (current(action)) setMessage({ tone: "ok", text: "QRZ login removed." });
        },
        (err) => {
          if (current(action)) setMessage({ tone: "bad", text: errorText(err) });
        },
      );
  };

  return (
    <Modal title="QRZ lookup" onClose={onClose}>
      <form class="dlg-form" onSubmit={submit}>
        <p class="dlg-intro">
          <PathText
            text={
              "Shows who is talking: name, town, country and locator. Use your QRZ login. Names and addresses need " +
              "QRZ's XML subscription; a free login gets a limited record. The login is kept in this PC's settings.json " +
              `(plain text, in ${words.settingsPlace(settingsPath)}) and is only sent to QRZ.`
            }
          />
        </p>
        <input
          class="dlg-field"
          data-autofocus
          autocomplete="off"
          aria-label="QRZ user name"
          placeholder="QRZ user name (usually your callsign)"
          value={username}
          onInput={(e) => setUsername(e.currentTarget.value)}
        />
        <input
          class="dlg-field"
          type="password"
          autocomplete="off"
          aria-label="QRZ password"
          placeholder={user !== null ? "Password (leave empty to keep the saved one)" : "Password"}
          value={password}
          onInput={(e) => setPassword(e.currentTarget.value)}
        />
        {message && <MessageBox tone={message.tone} text={message.text} />}
        <FormButtons
          left={user !== null ? { label: "Remove login", onClick: remove } : null}
          cancelLabel="Close"
          onCancel={onClose}
          submitLabel={busy ? "Checking…" : "Save and test"}
          submitDisabled={busy || username.trim() === ""}
        />
      </form>
    </Modal>
  );
}
