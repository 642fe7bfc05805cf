// Endless animations cost a redraw every frame, which a machine drawing without a GPU pays in
// full: they run only while they can be seen. An element marked with `data-motion` is paused
// ("off") while it is outside the window, and the root element carries
// `data-page-hidden="true"` while the page is hidden; the stylesheet pauses both.

import { useEffect, useState } from "preact/hooks";
import type { RefObject } from "preact";

/** Pauses the element's animations (and its children's) while it is outside the window. */
export function usePauseOffscreen(ref: RefObject<HTMLElement>): void {
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const stop = watchOnScreen(el, (on) => (el.dataset.motion = on ? "on" : "off"));
    if (stop) el.dataset.motion = "off";
    return stop ?? undefined;
  }, []);
}

/** True while the page is hidden (a hidden window): nothing it draws can be seen. */
export function pageIsHidden(doc: Document | undefined = typeof document === "undefined" ? undefined : document): boolean {
  return doc?.visibilityState === "hidden";
}

/** Keeps the root element's `data-page-hidden` in step with the page's visibility. */
export function watchPageVisibility(doc: Document = document): () => void {
  const apply = () => {
    doc.documentElement.dataset.pageHidden = String(doc.visibilityState === "hidden");
  };
  apply();
  doc.addEventListener("visibilitychange", apply);
  return () => doc.removeEventListener("visibilitychange", apply);
}

// Parts that redraw on timers or events (clocks, pings) skip that work while they are outside
// the window, and draw their latest state at once when they come back.
// One observer for every watched element; an element may have several watchers.
const viewWatchers = new Map<Element, Set<(onScreen: boolean) => void>>();
let viewObserver: IntersectionObserver | null = null;

function sharedViewObserver(): IntersectionObserver | null {
  if (viewObserver === null && typeof IntersectionObserver !== "undefined") {
    viewObserver = new IntersectionObserver((entries) => {
      for (const e of entries) viewWatchers.get(e.target)?.forEach((report) => report(e.isIntersecting));
    });
  }
  return viewObserver;
}

/** Calls `report` with whether the element is inside the window, now and at each change; returns the stop. */
function watchOnScreen(el: Element, report: (onScreen: boolean) => void): (() => void) | null {
  const obs = sharedViewObserver();
  if (!obs) return null;
  let reports = viewWatchers.get(el);
  if (!reports) viewWatchers.set(el, (reports = new Set()));
  reports.add(report);
  obs.unobserve(el); // observed afresh, so the new watcher also gets the first report
  obs.observe(el);
  return () => {
    reports.delete(report);
    if (reports.size === 0) {
      obs.unobserve(el);
      viewWatchers.delete(el);
    }
  };
}

/**
 * Whether the element is inside the window: true until the engine first says otherwise (and
 * always where the engine cannot tell); a change draws the caller again.
 */
export function useOnScreen(ref: RefObject<HTMLElement>): boolean {
  const [onScreen, setOnScreen] = useState(true);
  useEffect(() => {
    const el = ref.current;
    return (el && watchOnScreen(el, setOnScreen)) || undefined;
  }, []);
  return onScreen;
}

/** Keeps the element's `data-on-screen` ("true"/"false") in step with whether it is inside the window. */
export function useMarkOnScreen(ref: RefObject<HTMLElement>): void {
  useEffect(() => {
    const el = ref.current;
    return (el && watchOnScreen(el, (on) => (el.dataset.onScreen = String(on)))) || undefined;
  }, []);
}
