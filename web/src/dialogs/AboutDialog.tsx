// About: the build, the update check and the link to the download page.

import { ExternalLink, RefreshCw } from "lucide-preact";
import { useEffect, useState } from "preact/hooks";
import { errorText } from "../bridge";
import type { UpdateInfo } from "../types";
import { Modal } from "./Modal";
import { MessageBox, useAlive } from "./parts";

/** The host of the website that serves the update file, named while a check runs. */
export const UPDATE_HOST = "zav.example.org";

export interface AboutDialogProps {
  version: string;
  /** The page's latest update information, or null when it has none yet. */
  update: UpdateInfo | null;
  /** Stores new update information for the whole page. */
  onUpdate: (info: UpdateInfo) => void;
  /** Runs one update check. */
  check: () => Promise<UpdateInfo>;
  /** Opens a link outside the page; rejects with the refusal. */
  openLink: (url: string) => Promise<void>;
  onClose: () => void;
}

export function AboutDialog({ version, update, onUpdate, check, openLink, onClose }: AboutDialogProps) {
  const [checking, setChecking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [askedHere, setAskedHere] = useState(false);
  const [linkError, setLinkError] = useState<string | null>(null);
  const alive = useAlive();

  const runCheck = () => {
    setChecking(true);
    setError(null);
    check().then(
      (info) => {
        onUpdate(info);
        if (!alive.current) return;
        setAskedHere(true);
        setChecking(false);
      },
      (err) => {
        if (!alive.current) return;
        setError(errorText(err));
        setChecking(false);
      },
    );
  };

  useEffect(() => {
    if (update === null) runCheck();
  }, []);

  const openDownload = (url: string) => {
    setLinkError(null);
    openLink(url).catch((err) => alive.current && setLinkError(errorText(err)));
  };

  let status = null;
  if (error !== null) {
    status = <p class="m-0 text-warn">{error}</p>;
  } else if (update && !update.available && askedHere) {
    status = <p class="m-0 text-ok">You have the latest build ({update.current}).</p>;
  } else if (update && !update.available) {
    status = <p class="m-0 text-mid">Latest build on the website: {update.latest}. You are up to date.</p>;
  } else if (update && update.available) {
    const url = update.url;
    status = (
      <div class="flex flex-col gap-2">
        <p class="m-0 text-accent">
          Build {update.latest} is available <span class="text-mid">(you have {update.current})</span>
        </p>
        {update.notes && <p class="m-0 text-mid" style={{ whiteSpace: "pre-wrap" }}>{update.notes}</p>}
        {url && (
          <div>
            <button type="button" class="btn btn-primary" onClick={() => openDownload(url)}>
              <ExternalLink size={14} /> Open the download page
            </button>
          </div>
        )}
      </div>
    );
  } else if (checking) {
    status = <p class="m-0 text-mid">Checking {UPDATE_HOST}…</p>;
  }

  return (
    <Modal title="About" onClose={onClose}>
      <div class="flex flex-col items-center gap-1 text-center">
        <div class="logo" aria-hidden="true" style={{ width: "3.5rem", height: "3.5rem", fontSize: "1.875rem" }}>
          Z
        </div>
        <div class="app-name" style={{ fontSize: "1.125rem" }}>
          HARNWICK
        </div>
        <div class="mono text-xs text-mid">build {version}</div>
        <div class="text-sm text-mid">Receive-only shack dashboard for the Corvane suite</div>
      </div>
      <div class="flex flex-col gap-2 rounded border border-line p-3 text-sm">
        <div class="flex items-center gap-2">
          <span class="small-label">Updates</span>
          <span class="flex-1" />
          <button
            type="button"
            class="btn btn-ghost"
            style={{ height: "1.75rem" }}
            disabled={checking}
            data-autofocus
            onClick={runCheck}
          >
            <RefreshCw size={13} class={checking ? "dlg-spin" : undefined} /> Check now
          </button>
        </div>
        {status}
        <p class="m-0 text-xs text-dim">
          The check asks the website for one small file and sends only this programme's name and build number. Nothing
          is installed without you.
        </p>
      </div>
      {linkError !== null && <MessageBox tone="bad" text={linkError} />}
    </Modal>
  );
}
