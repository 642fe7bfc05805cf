// The station's grid locator: stored in local storage, announced to the page by a window
// event, and turned into the centre of its square or subsquare.

import { useEffect, useState } from "preact/hooks";
import { readStored, writeStored } from "../storage";

export const GRID_KEY = "zav.grid";
export const GRID_EVENT = "zav-grid";
export const DEFAULT_GRID = "IO85";

export interface Position {
  lat: number;
  lon: number;
}

const LOCATOR = /^([A-R])([A-R])([0-9])([0-9])(?:([A-X])([A-X]))?$/;
const letter = (c: string) => c.charCodeAt(0) - 65;

/** The centre of a 4- or 6-character Maidenhead locator (case ignored), or null. */
export function gridToPosition(text: string): Position | null {
  const m = LOCATOR.exec(text.trim().toUpperCase());
  if (!m) return null;
  let lon = 20 * letter(m[1]) - 180 + 2 * Number(m[3]);
  let lat = 10 * letter(m[2]) - 90 + Number(m[4]);
  if (m[5] !== undefined) {
    lon += letter(m[5]) / 12 + 1 / 24;
    lat += letter(m[6]) / 24 + 1 / 48;
  } else {
    lon += 1;
    lat += 0.5;
  }
  return { lat, lon };
}

/** The position of a locator, or of the default one when it is no locator. */
export const positionOf = (grid: string): Position => gridToPosition(grid) ?? (gridToPosition(DEFAULT_GRID) as Position);

/** The stored locator when it is one (as stored), else the default. */
export function loadGrid(): string {
  const stored = readStored(GRID_KEY);
  return stored !== null && gridToPosition(stored) !== null ? stored : DEFAULT_GRID;
}

/** Stores the locator (a failure is ignored) and announces it on the window in any case. */
export function saveGrid(text: string): void {
  writeStored(GRID_KEY, text);
  window.dispatchEvent(new CustomEvent(GRID_EVENT, { detail: text }));
}

/** The current locator: loaded once, then following every announcement until unmounted. */
export function useGrid(): string {
  const [grid, setGrid] = useState(loadGrid);
  useEffect(() => {
    const on = (e: Event) => {
      const detail = (e as CustomEvent<unknown>).detail;
      if (typeof detail === "string") setGrid(detail);
    };
    window.addEventListener(GRID_EVENT, on);
    return () => window.removeEventListener(GRID_EVENT, on);
  }, []);
  return grid;
}
