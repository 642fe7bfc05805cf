// Pi health texts and bar colours.

import { fixed } from "../shared/numbers";
import type { PiHealth } from "../types";

/** Uptime as "14d 6h", "1h 0m" or "0m"; "—" for none. */
export function formatUptime(s: number | null | undefined): string {
  if (s === null || s === undefined || !Number.isFinite(s)) return "—";
  const d = Math.floor(s / 86_400);
  const h = Math.floor((s % 86_400) / 3600);
  const m = Math.floor((s % 3600) / 60);
  if (d > 0) return `${d}d ${h}h`;
  if (h > 0) return `${h}h ${m}m`;
  return `${m}m`;
}

export type BarColour = "--red" | "--amber" | "--green" | "--border";

export interface BarFill {
  /** Width in percent, 0..100. */
  width: number;
  colour: BarColour;
}

/** The fill of a bar: none gives an empty bar; else clamped, coloured by the thresholds. */
export function barFill(pct: number | null, warn: number, bad: number): BarFill {
  if (pct === null || !Number.isFinite(pct)) return { width: 0, colour: "--border" };
  const p = Math.min(100, Math.max(0, pct));
  return { width: p, colour: p >= bad ? "--red" : p >= warn ? "--amber" : "--green" };
}

export interface HealthBarSpec {
  label: string;
  value: string;
  pct: number | null;
  warn: number;
  bad: number;
}

const withUnit = (v: number | null, text: string) => (v === null ? "—" : text);

/** The four bars of one Pi. */
export function healthBars(h: PiHealth): HealthBarSpec[] {
  return [
    { label: "CPU", value: withUnit(h.cpuTempC, `${fixed(h.cpuTempC, 0)}°C`), pct: h.cpuTempC, warn: 65, bad: 75 },
    { label: "Load", value: fixed(h.load1, 2), pct: h.load1 === null ? null : h.load1 * 100, warn: 70, bad: 100 },
    { label: "Mem", value: withUnit(h.memPct, `${h.memPct}%`), pct: h.memPct, warn: 80, bad: 92 },
    { label: "Disk", value: withUnit(h.diskPct, `${h.diskPct}%`), pct: h.diskPct, warn: 80, bad: 92 },
  ];
}
