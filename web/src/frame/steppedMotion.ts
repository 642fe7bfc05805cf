// Endless animations with reduced effects. A software-drawn engine (WebKitGTK without
// acceleration) runs a CSS animation every frame, restyling and repainting the animated parts
// sixty times a second even where a stepped timing changes the picture a few times a second:
// that alone cost most of a core for the equaliser. With reduced effects the stylesheet holds
// every animation paused instead, and this one timer moves them on in whole steps of STEP_MS,
// all at the same instants, so the engine paints only when a picture really changes. Parts
// marked `data-motion="off"` (out of the window, see motion.ts) and a hidden page stay still.

export const STEP_MS = 200;

/** The animation time shown at `now` (ms): whole steps, the same for every animation. */
export function steppedTime(now: number, stepMs: number = STEP_MS): number {
  return Math.floor(now / stepMs) * stepMs;
}

/** What the stepper needs of an animation: its time and the element it moves. */
export interface SteppedAnimation {
  currentTime: CSSNumberish | null;
  readonly effect: AnimationEffect | null;
  /** Present on CSS animations; transitions (which end by themselves) have none and are left alone. */
  readonly animationName?: string;
}

/** What the stepper needs of the document. */
export interface SteppedDocument {
  readonly documentElement: HTMLElement;
  getAnimations(): SteppedAnimation[];
}

function target(a: SteppedAnimation): Element | null {
  const effect = a.effect as KeyframeEffect | null;
  return effect && "target" in effect ? effect.target : null;
}

/**
 * Moves every animation of the document to the step of `now`, except those of still parts
 * and all of them while the page is hidden. Returns how many it moved (the ones already at
 * that step are left alone and not counted).
 */
export function advanceAnimations(doc: SteppedDocument, now: number, stepMs: number = STEP_MS): number {
  if (doc.documentElement.dataset.pageHidden === "true") return 0;
  const time = steppedTime(now, stepMs);
  let moved = 0;
  for (const a of doc.getAnimations()) {
    if (!("animationName" in a) || a.currentTime === time) continue;
    const el = target(a);
    if (!el || el.closest('[data-motion="off"]')) continue;
    a.currentTime = time;
    moved += 1;
  }
  return moved;
}

/**
 * Starts the stepper when the root element carries `data-effects="reduced"` (decided once at
 * start, see effects.ts); returns the stop function. Nothing runs with full effects, where the
 * stylesheet lets the engine run its animations itself.
 */
export function startSteppedMotion(doc: Document = document, clock: () => number = () => performance.now()): () => void {
  if (doc.documentElement.dataset.effects !== "reduced" || typeof doc.getAnimations !== "function") return () => {};
  const timer = setInterval(() => advanceAnimations(doc, clock()), STEP_MS);
  return () => clearInterval(timer);
}
