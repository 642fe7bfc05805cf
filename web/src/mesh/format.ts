// Ages and node kinds as the MeshCore tile writes them.

import { roundHalfUp } from "../shared/numbers";

/** Seconds as 89s, 2m, 48h, 2d; "—" for none. */
export function formatAge(s: number | null | undefined): string {
  if (s === null || s === undefined || !Number.isFinite(s)) return "—";
  if (s < 90) return `${roundHalfUp(s)}s`;
  if (s < 5400) return `${roundHalfUp(s / 60)}m`;
  if (s < 172_800) return `${roundHalfUp(s / 3600)}h`;
  return `${roundHalfUp(s / 86_400)}d`;
}

const KINDS: Record<string, string> = { companion: "USR", repeater: "RPT", room: "ROOM", sensor: "SEN", node: "—" };

/** The short code of a node kind; empty for a kind the tile does not know. */
export const nodeKindCode = (kind: string): string => (Object.hasOwn(KINDS, kind) ? KINDS[kind] : "");

/** Frequency, spreading factor and bandwidth as "869.618 · SF8 · 62.5k", or "—". */
export function radioSettings(freqMhz: number | null, sf: number | null, bwKhz: number | null): string {
  if (freqMhz === null || freqMhz === 0 || !Number.isFinite(freqMhz)) return "—";
  return `${freqMhz.toFixed(3)} · SF${sf ?? "—"} · ${bwKhz === null ? "—" : String(bwKhz)}k`;
}

/** Millivolts as volts with two decimals, or "—" for none or 0. */
export function batteryText(mv: number | null): string {
  if (mv === null || mv === 0 || !Number.isFinite(mv)) return "—";
  return `${(mv / 1000).toFixed(2)} V`;
}
