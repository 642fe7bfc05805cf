// Endless animations cost a redraw every frame, which a machine drawing without a GPU pays in
// full: they run only while they can be seen. An element marked with `data-motion` is paused
// ("off") while it is outside the window, and the root element carries
// `data-page-hidden="true"` while the page is hidden; the stylesheet pauses both.

import { useEffect } from "preact/hooks";
import type { RefObject } from "preact";

let observer: IntersectionObserver | null = null;

function sharedObserver(): IntersectionObserver | null {
  if (observer === null && typeof IntersectionObserver !== "undefined") {
    observer = new IntersectionObserver((entries) => {
      for (const e of entries) (e.target as HTMLElement).dataset.motion = e.isIntersecting ? "on" : "off";
    });
  }
  return observer;
}

/** Pauses the element's animations (and its children's) while it is outside the window. */
export function usePauseOffscreen(ref: RefObject<HTMLElement>): void {
  useEffect(() => {
    const el = ref.current;
    const obs = sharedObserver();
    if (!el || !obs) return;
    el.dataset.motion = "off";
    obs.observe(el);
    return () => obs.unobserve(el);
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
