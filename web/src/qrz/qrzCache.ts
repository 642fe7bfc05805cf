// The page's one QRZ cache, asking the back end through the command bridge.

import { pageApi } from "../api";
import { insideShell } from "../bridge";
import { QrzCache } from "./cache";

/** Shared by every hotspot card; lives as long as the page. */
export const qrzCache = new QrzCache({
  lookup: (call) => pageApi.qrzLookup(call),
  insideShell,
});

/**
 * Empties the cache and makes every shown QRZ line look up again; the QRZ dialog calls it
 * once `save_qrz` has answered (whatever the answer), also after removing the login.
 */
export function clearQrzCache(): void {
  qrzCache.clear();
}
