// The update check: the back end asks the website; a plain browser gets a fixed sample.

import { insideShell, invokeCommand } from "../bridge";
import { DEMO_UPDATE_INFO } from "../demo";
import type { UpdateInfo } from "../types";

export const FIRST_CHECK_MS = 6000;
export const CHECK_EVERY_MS = 43_200_000;

export function checkForUpdates(): Promise<UpdateInfo> {
  if (!insideShell()) return Promise.resolve({ ...DEMO_UPDATE_INFO });
  return invokeCommand<UpdateInfo>("check_update", {});
}

/** Runs the check 6 s after the start and every 12 hours; gives the action that stops both. */
export function startUpdateSchedule(onInfo: (info: UpdateInfo) => void): () => void {
  const run = () => {
    checkForUpdates().then(onInfo, () => {
      // A failed check is silent and leaves the notice as it was.
    });
  };
  const first = setTimeout(run, FIRST_CHECK_MS);
  const every = setInterval(run, CHECK_EVERY_MS);
  return () => {
    clearTimeout(first);
    clearInterval(every);
  };
}
