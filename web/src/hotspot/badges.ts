// What the hotspot card works out of its view for its header and badges.

import type { HotspotState, HotspotView, LiveCall } from "../types";

export type PillTone = "ok" | "accent" | "warn" | "bad" | "dim";

export interface Pill {
  tone: PillTone;
  text: string;
}

function mentions(text: string | null | undefined, word: string): boolean {
  return typeof text === "string" && text.toLowerCase().includes(word);
}

type ModeView = Pick<HotspotView, "mode"> & {
  live: ReadonlyArray<Pick<LiveCall, "mode">>;
  heard: ReadonlyArray<{ mode: string }>;
};

/** A DMR hotspot: its mode, its first live call's or its newest heard call's mode says DMR. */
export function isDmrHotspot(view: ModeView): boolean {
  return mentions(view.mode, "dmr") || mentions(view.live[0]?.mode, "dmr") || mentions(view.heard[0]?.mode, "dmr");
}

/**
 * The header chip: the DMR network (or "DMR"); for other hotspots the YSF room, else "YSF"
 * for a Fusion mode, else the mode as it is. Null when there is nothing to show.
 */
export function hotspotChip(view: ModeView & Pick<HotspotView, "network" | "room">): string | null {
  let text: string | null;
  if (isDmrHotspot(view)) text = view.network ?? "DMR";
  else if (view.room !== null && view.room !== undefined) text = view.room;
  else if (mentions(view.mode, "fusion") || mentions(view.mode, "ysf")) text = "YSF";
  else text = view.mode ?? null;
  return text === null || text === "" ? null : text;
}

/** Online and not reported as offline or connecting. */
export function isActive(view: Pick<HotspotView, "link" | "state">): boolean {
  return view.link === "online" && view.state !== "offline" && view.state !== "connecting";
}

const PILLS: Record<HotspotState, Pill> = {
  onAir: { tone: "accent", text: "On air" },
  idle: { tone: "ok", text: "Online" },
  networkDown: { tone: "bad", text: "Net down" },
  offline: { tone: "warn", text: "Offline" },
  connecting: { tone: "dim", text: "Connecting" },
};

/** The state pill of the card header. */
export function hotspotPill(state: HotspotState | string): Pill {
  return Object.prototype.hasOwnProperty.call(PILLS, state) ? PILLS[state as HotspotState] : PILLS.connecting;
}

/**
 * The badge over a live caller's flag: "TS" and the slot for a DMR hotspot's call with a slot,
 * else the first three characters of the call's mode in capitals, or "RF" without a mode.
 */
export function liveBadge(call: Pick<LiveCall, "mode" | "slot">, dmrHotspot: boolean): string {
  if (dmrHotspot && call.slot !== null && call.slot !== undefined) return `TS${call.slot}`;
  if (typeof call.mode === "string" && call.mode !== "") return call.mode.slice(0, 3).toUpperCase();
  return "RF";
}

/** A heard call's duration rounded to whole seconds (halves up), with "s"; "—" when unknown. */
export function durationText(durationS: number | null | undefined): string {
  if (durationS === null || durationS === undefined || !Number.isFinite(durationS)) return "—";
  return `${Math.floor(durationS + 0.5)}s`;
}

/** The not-active box's text. */
export function notActiveText(view: Pick<HotspotView, "link" | "state">): "Connecting…" | "Offline" {
  if (view.state === "connecting") return "Connecting…";
  if (view.state === "offline") return "Offline";
  return view.link === "connecting" ? "Connecting…" : "Offline";
}
