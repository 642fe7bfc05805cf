// How a recent-call cell fits its callsign into its width. The callsign is what the cell is
// for, so it keeps its width first: the time gives way, then the flag, and when even the bare
// callsign does not fit beside the label, the label moves onto a line of its own above it,
// with narrower side padding. A callsign still too wide (seven of the widest letters, W and M,
// in a three-cell row of the narrowest card) is drawn a little smaller, down to a floor; only
// beyond that is it cut, its tooltip holding it whole. The widths are measured in the page, so
// the decision holds whatever faces the engine draws.

import { useLayoutEffect } from "preact/hooks";
import type { RefObject } from "preact";
import { refitOnChange } from "../shared/refit";

/** Side padding of a cell on one line, and with the label on its own line. */
export const CELL_PAD_PX = 12;
export const CELL_PAD_STACKED_PX = 4;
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

/** The least size a callsign is drawn at, as a share of its usual size. */
export const MIN_CALLSIGN_SCALE = 0.8;

export interface RecentCellFit {
  time: boolean;
  flag: boolean;
  /** The label stands on its own line above the call. */
  stacked: boolean;
  /** The callsign's size as a share of its usual size: 1 unless it would not fit otherwise. */
  scale: number;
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
      return { time, flag, stacked: false, scale: 1 };
    }
  }
  const stackedRoom = w.cell - 2 * CELL_PAD_STACKED_PX;
  for (const [time, flag] of GIVE_WAY) {
    if (lineWidth([flag ? w.flag : 0, w.callsign, time ? w.time : 0]) <= stackedRoom) {
      return { time, flag, stacked: true, scale: 1 };
    }
  }
  // Drawn smaller, in steps of 2 % (so that a re-measure lands on the same size); below the
  // floor the callsign is cut with an ellipsis and its tooltip holds it whole.
  const scale = Math.floor((stackedRoom / w.callsign) * 50) / 50;
  return { time: false, flag: false, stacked: true, scale: Math.max(MIN_CALLSIGN_SCALE, scale) };
}

/**
 * Keeps a cell's `data-time`, `data-flag` and `data-stacked` attributes and its `--call-scale`
 * property (the callsign's size as a share of its usual size) fitted to its width and contents.
 * The cell's parts carry `data-part` "label", "flag", "callsign" and "time"; a part given way
 * stays measurable (the stylesheet takes it out of the flow, it is not removed). It fits again
 * when the cell or its label or callsign change size, and when the page's fonts have loaded.
 */
export function useRecentCellFit(ref: RefObject<HTMLElement>, callsign: string | null): void {
  useLayoutEffect(() => {
    const cell = ref.current;
    if (!cell) return;
    const part = (name: string) => cell.querySelector<HTMLElement>(`[data-part="${name}"]`);
    // Whole pixels, rounded up, and one more: the engine rounds scroll widths to the nearest one.
    const natural = (el: HTMLElement | null) => (el ? Math.ceil(el.scrollWidth) + 1 : 0);
    const fit = () => {
      const flag = part("flag");
      const scaled = Number(cell.style.getPropertyValue("--call-scale")) || 1;
      const r = fitRecentCell({
        cell: Math.floor(cell.getBoundingClientRect().width),
        label: natural(part("label")),
        flag: flag ? Math.ceil(flag.getBoundingClientRect().width) : 0,
        callsign: natural(part("callsign")) / scaled,
        time: natural(part("time")),
      });
      cell.dataset.time = String(r.time);
      cell.dataset.flag = String(r.flag);
      cell.dataset.stacked = String(r.stacked);
      if (r.scale === 1) cell.style.removeProperty("--call-scale");
      else cell.style.setProperty("--call-scale", String(r.scale));
    };
    fit();
    return refitOnChange(fit, [cell, part("label"), part("callsign")]);
  }, [callsign]);
}
