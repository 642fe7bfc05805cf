// Which calls the hotspot card shows where: the last and previous real calls, the last call
// per DMR slot, and the cells of the recent-call row.

import type { HeardCall, LiveCall } from "../types";

type Heard = Pick<HeardCall, "fragment" | "slot">;

/** The newest heard call that is not a fragment. */
export function lastCall<T extends Heard>(heard: readonly T[]): T | null {
  return heard.find((c) => !c.fragment) ?? null;
}

/** The second-newest heard call that is not a fragment. */
export function previousCall<T extends Heard>(heard: readonly T[]): T | null {
  let seen = 0;
  for (const c of heard) {
    if (c.fragment) continue;
    if (seen === 1) return c;
    seen += 1;
  }
  return null;
}

/** The newest non-fragment call on DMR slot n. */
export function lastCallOnSlot<T extends Heard>(heard: readonly T[], slot: number): T | null {
  return heard.find((c) => c.slot === slot && !c.fragment) ?? null;
}

/** The entries of the expanded heard list: the newest 8, fragments included. */
export function heardListRows<T>(heard: readonly T[]): T[] {
  return heard.slice(0, 8);
}

export interface RecentCell<T> {
  label: "TS1" | "TS2" | "PREV" | "LAST";
  call: T | null;
}

/**
 * The recent-call row: for a DMR hotspot TS1 and TS2 (each left out while a live call holds
 * that slot), else PREV; then LAST.
 */
export function recentCells<T extends Heard>(
  heard: readonly T[],
  live: ReadonlyArray<Pick<LiveCall, "slot">>,
  dmrHotspot: boolean,
): RecentCell<T>[] {
  const cells: RecentCell<T>[] = [];
  if (dmrHotspot) {
    const liveOn = (slot: number) => live.some((c) => c.slot === slot);
    if (!liveOn(1)) cells.push({ label: "TS1", call: lastCallOnSlot(heard, 1) });
    if (!liveOn(2)) cells.push({ label: "TS2", call: lastCallOnSlot(heard, 2) });
  } else {
    cells.push({ label: "PREV", call: previousCall(heard) });
  }
  cells.push({ label: "LAST", call: lastCall(heard) });
  return cells;
}
