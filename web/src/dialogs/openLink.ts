// Opens a link outside the page: through the desktop program (which opens only the links it
// allows) or, in a plain browser, in a new window with no way back to this page.

import { insideShell, invokeCommand } from "../bridge";

/** Opens `url`; rejects with the desktop program's refusal. */
export function openLink(url: string): Promise<void> {
  if (insideShell()) return invokeCommand<unknown>("open_url", { url }).then(() => undefined);
  window.open(url, "_blank", "noopener");
  return Promise.resolve();
}
