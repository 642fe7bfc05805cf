// How the top bar fits the window, measured in the page so that it holds whatever faces the
// engine draws. Two decisions:
//  - compact: when the bar's own items do not fit at their usual spacing (a notice would be
//    cut), gaps and side paddings tighten; the notices then give way with an ellipsis.
//  - the centre group's level, from 1600 px: laid over the bar, the group never covers an
//    item. Where it would, it is drawn smaller, then drops the local clock, then the
//    callsign, and last it gives its UTC clock back to the bar's row (the compact clock).
// Going back a step needs the width that step was measured at, plus some slack, so the bar
// never flips between two steps.

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { RefObject } from "preact";

export const CENTRE_SMALL = 1;
export const CENTRE_NO_LOCAL = 2;
export const CENTRE_NO_CALLSIGN = 3;
export const CENTRE_HIDDEN = 4;

/** Room kept free between the centre group and the bar's items, and the slack to step back. */
export const CENTRE_CLEARANCE_PX = 12;
export const STEP_BACK_SLACK_PX = 8;
const WIDE_QUERY = "(min-width: 1600px)";

export interface TopBarFit {
  compact: boolean;
  level: number;
}

/**
 * The next centre-group level, given its measured width at the current level, the widths it
 * had at lower levels, and the room around the bar's centre (twice the distance from the centre
 * to the nearer obstacle, clearance taken off). Null when the level stays.
 */
export function nextCentreLevel(level: number, width: number, widths: readonly (number | undefined)[], room: number): number | null {
  if (level < CENTRE_HIDDEN && width > room) return level + 1;
  if (level > 0) {
    const below = widths[level - 1];
    if (below !== undefined && below + 2 * STEP_BACK_SLACK_PX <= room) return level - 1;
  }
  return null;
}

export interface TopBarParts {
  bar: RefObject<HTMLElement>;
  /** The logo's name and build block, the last item on the left. */
  left: RefObject<HTMLElement>;
  /** The centre group's row. */
  centre: RefObject<HTMLElement>;
  /** The row of the bar's items on the right. */
  right: RefObject<HTMLElement>;
}

/** Keeps the top bar fitted; `key` names what changes the widths (theme, callsign, notices). */
export function useTopBarFit(parts: TopBarParts, key: string): TopBarFit {
  const [fit, setFit] = useState<TopBarFit>({ compact: false, level: 0 });
  const [, setTick] = useState(0);
  const memo = useRef({ key: "", widths: [] as (number | undefined)[], compactNeeds: 0 });

  // A resize of the bar, or faces that finish loading, call for a new measure.
  useEffect(() => {
    const bar = parts.bar.current;
    const again = () => setTick((n) => n + 1);
    const refit = () => {
      memo.current.key = "";
      again();
    };
    const watch = typeof ResizeObserver !== "undefined" && bar ? new ResizeObserver(again) : null;
    if (watch && bar) watch.observe(bar);
    const fonts = typeof document !== "undefined" ? document.fonts : undefined;
    fonts?.addEventListener?.("loadingdone", refit);
    return () => {
      watch?.disconnect();
      fonts?.removeEventListener?.("loadingdone", refit);
    };
  }, []);

  useLayoutEffect(() => {
    const bar = parts.bar.current;
    const left = parts.left.current;
    const centre = parts.centre.current;
    const right = parts.right.current;
    if (!bar || !left || !right) return;
    const m = memo.current;
    if (m.key !== key) {
      m.key = key;
      m.widths = [];
      m.compactNeeds = 0;
      if (fit.compact || fit.level !== 0) {
        setFit({ compact: false, level: 0 });
        return;
      }
    }

    // The bar's own items: how far short of room they are at the current spacing.
    let short = Math.max(0, bar.scrollWidth - bar.clientWidth);
    for (const el of right.querySelectorAll<HTMLElement>(".topbar-notice")) {
      short += Math.max(0, el.scrollWidth - el.clientWidth);
    }
    if (!fit.compact && short > 1) {
      m.compactNeeds = bar.clientWidth + short;
      setFit({ ...fit, compact: true });
      return;
    }
    if (fit.compact && m.compactNeeds > 0 && bar.clientWidth >= m.compactNeeds + STEP_BACK_SLACK_PX) {
      setFit({ ...fit, compact: false });
      return;
    }

    // The centre group shows only on wide windows.
    if (typeof window === "undefined" || !window.matchMedia?.(WIDE_QUERY).matches || !centre) return;
    const box = bar.getBoundingClientRect();
    const mid = box.left + box.width / 2;
    const from = left.getBoundingClientRect().right + CENTRE_CLEARANCE_PX;
    const to = right.getBoundingClientRect().left - CENTRE_CLEARANCE_PX;
    const room = 2 * Math.min(mid - from, to - mid);
    const width = fit.level < CENTRE_HIDDEN ? centre.getBoundingClientRect().width : 0;
    if (fit.level < CENTRE_HIDDEN) m.widths[fit.level] = width;
    const next = nextCentreLevel(fit.level, width, m.widths, room);
    if (next !== null) setFit({ ...fit, level: next });
  });

  return fit;
}
