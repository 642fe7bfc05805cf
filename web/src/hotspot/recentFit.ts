// How a recent-call cell fits its callsign into its width. The callsign is what the cell is
// for, so it keeps its width first: the time gives way, then the flag, and when even the bare
// callsign does not fit beside the label, the label moves onto a line of its own above it.
// The widths are measured in the page, so the decision holds whatever faces the engine draws.

import { useLayoutEffect } from "preact/hooks";
import type { RefObject } from "preact";

/** Side padding of a cell on one line, and with the label on its own line. */
export const CELL_PAD_PX = 12;
export const CELL_PAD_STACKED_PX = 8;
export const CELL_GAP_PX = 8;

export interface RecentCellWidths {
  /** The cell's width inside its border, padding included. */
  cell: number;
  label: number;
  /** 0 when the callsign has no flag. */
  flag: number;
  callsign: number;
  /** 0 when there is no call (and so no time). */
  time: number;
}

export interface RecentCellFit {
  time: boolean;
  flag: boolean;
  /** The label stands on its own line above the call. */
  stacked: boolean;
}

function lineWidth(parts: number[]): number {
  const shown = parts.filter((w) => w > 0);
  return shown.reduce((a, b) => a + b, 0) + CELL_GAP_PX * Math.max(0, shown.length - 1);
}

const GIVE_WAY: Array<[boolean, boolean]> = [
  [true, true],
  [false, true],
  [false, false],
];

/** Which parts of a recent-call cell are shown, for the measured widths. */
export function fitRecentCell(w: RecentCellWidths): RecentCellFit {
  const room = w.cell - 2 * CELL_PAD_PX;
  for (const [time, flag] of GIVE_WAY) {
    if (lineWidth([w.label, flag ? w.flag : 0, w.callsign, time ? w.time : 0]) <= room) {
      return { time, flag, stacked: false };
    }
  }
  const stackedRoom = w.cell - 2 * CELL_PAD_STACKED_PX;
  for (const [time, flag] of GIVE_WAY) {
    if (lineWidth([flag ? w.flag : 0, w.callsign, time ? w.time : 0]) <= stackedRoom) {
      return { time, flag, stacked: true };
    }
  }
  // Longer than any cell: the callsign is cut with an ellipsis and its tooltip holds it whole.
  return { time: false, flag: false, stacked: true };
}

/**
 * Keeps a cell's `data-time`, `data-flag` and `data-stacked` attributes fitted to its width and
 * contents. The cell's parts carry `data-part` "label", "flag", "callsign" and "time"; a part
 * given way stays measurable (the stylesheet takes it out of the flow, it is not removed).
 */
export function useRecentCellFit(ref: RefObject<HTMLElement>, callsign: string | null): void {
  useLayoutEffect(() => {
    const cell = ref.current;
    if (!cell) return;
    const part = (name: string) => cell.querySelector<HTMLElement>(`[data-part="${name}"]`);
    const natural = (el: HTMLElement | null) => (el ? Math.ceil(el.scrollWidth) : 0);
    const fit = () => {
      const flag = part("flag");
      const r = fitRecentCell({
        cell: cell.clientWidth,
        label: natural(part("label")),
        flag: flag ? Math.ceil(flag.getBoundingClientRect().width) : 0,
        callsign: natural(part("callsign")),
        time: natural(part("time")),
      });
      cell.dataset.time = String(r.time);
      cell.dataset.flag = String(r.flag);
      cell.dataset.stacked = String(r.stacked);
    };
    fit();
    if (typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver(fit);
    watch.observe(cell);
    for (const name of ["label", "callsign"]) {
      const el = part(name);
      if (el) watch.observe(el);
    }
    return () => watch.disconnect();
  }, [callsign]);
}
