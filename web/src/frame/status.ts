// The figures of the status bar.

import type { HotspotView } from "../types";

export interface HotspotCounts {
  online: number;
  total: number;
  onAir: number;
  tone: "ok" | "warn";
}

export function hotspotCounts(hotspots: readonly HotspotView[]): HotspotCounts {
  const online = hotspots.filter((h) => h.link === "online").length;
  const total = hotspots.length;
  const onAir = hotspots.reduce((n, h) => n + h.live.length, 0);
  return { online, total, onAir, tone: total > 0 && online === total ? "ok" : "warn" };
}
