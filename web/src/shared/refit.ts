// Layout decisions measured in the page are taken again when what they measured changes.

/**
 * Calls `fit` whenever one of `elements` changes size and whenever the page's fonts have
 * loaded; the returned function stops that.
 */
export function refitOnChange(fit: () => void, elements: Array<Element | null>): () => void {
  const fonts = typeof document !== "undefined" ? document.fonts : undefined;
  fonts?.addEventListener?.("loadingdone", fit);
  const watch = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(fit);
  for (const el of elements) if (el && watch) watch.observe(el);
  return () => {
    watch?.disconnect();
    fonts?.removeEventListener?.("loadingdone", fit);
  };
}
