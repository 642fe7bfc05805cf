// What the radio and decodes tiles say about their sources: status pills, the radio that is
// shown alone, the chip labels and the one-line summary of each hotspot.

import type { PillLook } from "../shared/TileParts";
import type { HotspotView, RadioView, UdpView } from "../types";
import { hasHz } from "./dial";
import { readStored, writeStored } from "../storage";

export const RADIO_VIEW_KEY = "zav-radio-view";
export const BOTH = "both";

export function radioPill(r: RadioView): PillLook {
  if (r.link === "connecting") return { tone: "dim", text: "Connecting" };
  if (r.link === "offline") return { tone: "warn", text: "Offline" };
  if (r.stale) return { tone: "warn", text: "No data" };
  if (r.transmitting) return { tone: "bad", text: "On air" };
  if (hasHz(r.freqHz)) return { tone: "ok", text: "Receiving" };
  return { tone: "dim", text: "Waiting" };
}

/** The pill of a configured listener; none without a configuration. */
export function decodesPill(u: UdpView): PillLook | null {
  if (!u.configured) return null;
  if (u.link === "offline") return { tone: "warn", text: "Offline" };
  if (u.link === "connecting") return { tone: "dim", text: "Connecting" };
  if (u.stale) return { tone: "warn", text: "No data" };
  if (u.transmitting) return { tone: "bad", text: "Transmitting" };
  return { tone: "ok", text: "Listening" };
}

/** The stored radio choice: a radio's id or "both" ("both" when absent or unreadable). */
export function loadRadioChoice(): string {
  return readStored(RADIO_VIEW_KEY) ?? BOTH;
}

export function storeRadioChoice(choice: string): void {
  writeStored(RADIO_VIEW_KEY, choice);
}

/** The radio shown alone: the only one, else the chosen one, else none (all compact). */
export function shownRadio(radios: RadioView[], choice: string): RadioView | null {
  if (radios.length === 1) return radios[0];
  return radios.find((r) => r.id === choice) ?? null;
}

/** A radio's chip: its source with a leading "OmniRig rig " (any case) read as "Rig ". */
export function radioChipLabel(source: string): string {
  return /^omnirig rig /i.test(source) ? "Rig " + source.slice("OmniRig rig ".length) : source;
}

export interface SystemLine {
  kind: "YSF" | "DMR";
  text: string;
  caller: string | null;
  pill: PillLook;
}

const has = (s: string | null | undefined): s is string => s !== null && s !== undefined && s !== "";

export function systemLine(h: HotspotView): SystemLine {
  const live = h.live[0] ?? null;
  const heard = h.heard[0] ?? null;
  const firstMode = [live?.mode, heard?.mode, h.mode].find((m) => m !== null && m !== undefined) ?? null;
  const ysf = (firstMode !== null && /ysf/i.test(firstMode)) || (h.mode !== null && /fusion/i.test(h.mode));
  let text: string;
  if (ysf) {
    text = h.room ?? "";
  } else {
    const target = live ? (has(live.targetName) ? live.targetName : has(live.target) ? live.target : null) : null;
    text = [h.network, target].filter(has).join(" · ");
    if (text === "") text = h.network ?? "";
  }
  let pill: PillLook;
  if (h.link === "offline") pill = { tone: "warn", text: "Offline" };
  else if (h.link !== "online") pill = { tone: "warn", text: "Connecting" };
  else if (h.state === "onAir") pill = { tone: "bad", text: "On air" };
  else if (h.state === "networkDown") pill = { tone: "bad", text: "Network down" };
  else pill = { tone: "ok", text: "Quiet" };
  return { kind: ysf ? "YSF" : "DMR", text, caller: live ? live.callsign : null, pill };
}

/** Whether a decode's message is a CQ call (bold in the table). */
export const isCq = (message: string): boolean => message.toUpperCase().startsWith("CQ");
