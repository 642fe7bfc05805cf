// The step-by-step screen for installing the program's SSH key by hand, with copy buttons.

import { useEffect, useState } from "preact/hooks";
import { errorText } from "../bridge";
import { platformWords } from "../platformWords";
import type { KeySetupInfo } from "../types";
import { Overlay } from "./Modal";
import { ButtonRow, MessageBox, useAlive } from "./parts";
import { PathText } from "../shared/PathText";

export const COPIED_MS = 1500;

/** "Copy", or "Copied" for 1.5 s after a successful write to the clipboard. */
export function CopyButton({ text }: { text: string }) {
  const [copied, setCopied] = useState(false);
  const alive = useAlive();
  const copy = () => {
    const clipboard = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
    if (!clipboard) return;
    clipboard.writeText(text).then(
      () => {
        if (!alive.current) return;
        setCopied(true);
        setTimeout(() => {
          if (alive.current) setCopied(false);
        }, COPIED_MS);
      },
      () => {
        // A failed copy shows nothing.
      },
    );
  };
  return (
    <button type="button" class="btn btn-ghost" style={{ height: "1.5rem", padding: "0 0.5rem" }} onClick={copy}>
      {copied ? "Copied" : "Copy"}
    </button>
  );
}

/** A titled block of text to copy. */
export function CopyBlock({ title, text }: { title: string; text: string }) {
  return (
    <div class="dlg-block" data-copy-block={title}>
      <div class="flex items-center gap-2">
        <span class="small-label flex-1">{title}</span>
        <CopyButton text={text} />
      </div>
      <pre class="dlg-pre">{text}</pre>
    </div>
  );
}

export interface KeySetupScreenProps {
  /** Gives the key information (asks setup_key inside the desktop program). */
  loadKey: () => Promise<KeySetupInfo>;
  onClose: () => void;
  /** Asks for every link to reconnect. */
  onRetry: () => void;
}

export function KeySetupScreen({ loadKey, onClose, onRetry }: KeySetupScreenProps) {
  const [info, setInfo] = useState<KeySetupInfo | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const alive = useAlive();

  useEffect(() => {
    loadKey().then(
      (answer) => alive.current && setInfo(answer),
      (err) => alive.current && setRefusal(errorText(err)),
    );
  }, []);

  return (
    <Overlay label="SSH key setup" onClose={onClose} escapeCloses={false} wide>
      <div class="flex items-start gap-2">
        <div class="flex-1">
          <h2 class="label" style={{ fontSize: "1rem" }}>
            Let this PC log in to your hotspots
          </h2>
          <p class="dlg-step" style={{ marginTop: "0.25rem" }}>
            The monitor reads the hotspot's log over SSH. It does this with a key instead of a password, and only ever
            reads. The Pi receives the public half of the key, never the private half.
          </p>
        </div>
        <button type="button" class="btn btn-ghost px-2" aria-label="Close" onClick={onClose}>
          ✕
        </button>
      </div>
      {refusal !== null ? (
        <MessageBox tone="bad" text={refusal} />
      ) : info === null ? (
        <p class="dlg-step">Creating the key…</p>
      ) : (
        <>
          <p class="dlg-step">
            {info.key.created ? "Created a new key" : "Using your existing key"} at{" "}
            <span class="dlg-mono" style={{ fontSize: "0.75rem" }}>
              <PathText text={info.key.privatePath} />
            </span>
          </p>
          <p class="dlg-step">
            <b>Step 1.</b> Log in to the Pi-Star with its password (<span class="dlg-mono dlg-name">ssh pi-star@its-address</span>
            ), paste this, and press Enter. Pi-Star's disk is read-only, so the first and last lines unlock and lock it
            again. Do this once on each hotspot.
          </p>
          <CopyBlock title="Paste on the Pi" text={info.piCommands} />
          <p class="dlg-step">
            <b>Step 2.</b> Check it from this PC. It should print “connected” without asking for a password.
          </p>
          {info.testCommands.map((command, i) => (
            <CopyBlock key={i} title={platformWords.runCommandTitle} text={command} />
          ))}
          <p class="dlg-step">
            <b>Step 3.</b> Reconnect, and the cards go online.
          </p>
          <ButtonRow>
            <button type="button" class="btn btn-ghost" onClick={onClose}>
              Close
            </button>
            <button
              type="button"
              class="btn btn-primary"
              onClick={() => {
                onRetry();
                onClose();
              }}
            >
              Reconnect now
            </button>
          </ButtonRow>
        </>
      )}
    </Overlay>
  );
}
