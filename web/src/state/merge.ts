// How the five events fold into the page state. Pure functions: each takes the state current
// at that moment and gives the next one (or the same object when nothing changes).

import type { Ftm400View, HotspotView, MeshcoreView, RadioView, StateView, UdpView } from "../types";

/** Arrival stamps: hotspot id -> instant (monotonic ms) the page last received its record. */
export type Stamps = Map<string, number>;

/** Replaces every entry with the record's id in place, or appends the record at the end. */
export function mergeById<T extends { id: string }>(list: readonly T[], record: T): T[] {
  let found = false;
  const next = list.map((entry) => {
    if (entry.id !== record.id) return entry;
    found = true;
    return record;
  });
  if (!found) next.push(record);
  return next;
}

/** A full state: every hotspot of it is stamped with the one instant `now`. */
export function stampState(stamps: Stamps, state: StateView, now: number): Stamps {
  const next = new Map(stamps);
  for (const h of state.hotspots) next.set(h.id, now);
  return next;
}

/** "hotspot-update", first half: the id is stamped with `now`, even without a state. */
export function stampHotspot(stamps: Stamps, id: string, now: number): Stamps {
  const next = new Map(stamps);
  next.set(id, now);
  return next;
}

/** "hotspot-update", second half: merged by id into the hotspots; dropped without a state. */
export function applyHotspotUpdate(state: StateView | null, view: HotspotView): StateView | null {
  if (!state) return state;
  return { ...state, hotspots: mergeById(state.hotspots, view) };
}

/** "radio-update": merged by id into the radios; dropped without a state. */
export function applyRadioUpdate(state: StateView | null, view: RadioView): StateView | null {
  if (!state) return state;
  return { ...state, radios: mergeById(state.radios, view) };
}

/** "udp-update": the decode listener's view taken whole. */
export function applyUdpUpdate(state: StateView | null, view: UdpView): StateView | null {
  return state ? { ...state, udp: view } : state;
}

/** "mesh-update": the MeshCore view taken whole. */
export function applyMeshUpdate(state: StateView | null, view: MeshcoreView): StateView | null {
  return state ? { ...state, meshcore: view } : state;
}

/** "ftm-update": the FTM-400 view taken whole. */
export function applyFtmUpdate(state: StateView | null, view: Ftm400View): StateView | null {
  return state ? { ...state, ftm400: view } : state;
}

/**
 * What a hotspot card is given at a drawing: the time since its last record, and the extra
 * on-air time (the same while the view is on air, else 0). A hotspot without a stamp counts
 * from `now`.
 */
export function hotspotTimes(view: HotspotView, stamps: Stamps, now: number): { sinceUpdateMs: number; extraOnAirMs: number } {
  const stamp = stamps.get(view.id) ?? now;
  const sinceUpdateMs = Math.max(0, now - stamp);
  return { sinceUpdateMs, extraOnAirMs: view.state === "onAir" ? sinceUpdateMs : 0 };
}

/** The callsign as the page keeps it outside the shell: trimmed, upper-cased, none when empty. */
export function localCallsign(text: string): string | null {
  const t = text.trim().toUpperCase();
  return t === "" ? null : t;
}
