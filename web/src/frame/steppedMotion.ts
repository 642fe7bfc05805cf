// Endless animations with reduced effects. A software-drawn engine (WebKitGTK without
// acceleration) runs a CSS animation every frame, restyling and repainting the animated parts
// sixty times a second even where a stepped timing changes the picture a few times a second:
// that alone cost most of a core for the equaliser. With reduced effects the stylesheet therefore
// holds every animation paused, and one timer moves them on, on a grid of STEP_MS, and only when
// an animation reaches its next step: the engine works only when a picture really changes.
// Parts marked `data-motion="off"` (out of the window, see motion.ts) and a hidden page stay still.
// While none of the stepped animations can be seen the stepper sleeps; it wakes when a part
// comes into the window, the page shows again or a new animation starts.

export const STEP_MS = 200;
/** The longest wait between two looks while some stepped animation can be seen. */
export const IDLE_MS = 1000;

/** The animation time shown at `now` (ms): whole steps of the grid, the same for every animation. */
export function steppedTime(now: number, stepMs: number = STEP_MS): number {
  return Math.floor(now / stepMs) * stepMs;
}

/** What the stepper needs of an animation: its time, its element and the length of its steps. */
export interface SteppedAnimation {
  currentTime: CSSNumberish | null;
  timeline?: AnimationTimeline | null;
  readonly effect: AnimationEffect | null;
  /** Present on CSS animations; transitions (which end by themselves) have none and are left alone. */
  readonly animationName?: string;
}

/** What the stepper needs of the document. */
export interface SteppedDocument {
  readonly documentElement: HTMLElement;
  getAnimations(): SteppedAnimation[];
}

type Keyframe = { offset?: number | null; computedOffset?: number; easing?: string };

/**
 * How long the picture of an animation stays the same: the shortest keyframe interval's share of
 * a cycle divided by its `steps(n)`; null when some interval moves smoothly (or nothing is known).
 */
export function stepLength(duration: number, keyframes: readonly Keyframe[]): number | null {
  if (!(duration > 0) || keyframes.length < 2) return null;
  let shortest = Infinity;
  for (let i = 0; i + 1 < keyframes.length; i++) {
    const from = keyframes[i].computedOffset ?? keyframes[i].offset ?? i / (keyframes.length - 1);
    const to = keyframes[i + 1].computedOffset ?? keyframes[i + 1].offset ?? (i + 1) / (keyframes.length - 1);
    if (to <= from) continue;
    const steps = /^steps\(\s*(\d+)/.exec(keyframes[i].easing ?? "");
    if (!steps) return null;
    shortest = Math.min(shortest, ((to - from) * duration) / Number(steps[1]));
  }
  return Number.isFinite(shortest) ? shortest : null;
}

interface Timed {
  target: Element | null;
  delay: number;
  step: number | null;
}

function timing(a: SteppedAnimation): Timed {
  const effect = a.effect as KeyframeEffect | null;
  if (!effect) return { target: null, delay: 0, step: null };
  const t = typeof effect.getTiming === "function" ? effect.getTiming() : null;
  const duration = typeof t?.duration === "number" ? t.duration : 0;
  const frames = typeof effect.getKeyframes === "function" ? (effect.getKeyframes() as Keyframe[]) : [];
  return { target: "target" in effect ? effect.target : null, delay: t?.delay ?? 0, step: stepLength(duration, frames) };
}

/** How long one picture of the animation lasts on the grid; every grid step when its steps are not known. */
const lengthOf = (t: Timed, stepMs: number) => Math.max(t.step ?? stepMs, stepMs);

/** The step an animation shows at `time` (its own time: from its start, its delay included). */
const stepIndex = (time: number, t: Timed, stepMs: number) => Math.floor((time - t.delay) / lengthOf(t, stepMs));

/**
 * Moves every animation of the document to the grid step of `now` when that shows another
 * step of it, except those of still parts, and all of them while the page is hidden. Returns
 * how many it moved, and the time (on `now`'s clock) at which the next of the moving ones
 * reaches its next step, IDLE_MS from now at the latest; null when none of them can be seen.
 */
export function advanceAnimations(
  doc: SteppedDocument,
  now: number,
  stepMs: number = STEP_MS,
): { moved: number; next: number | null } {
  if (doc.documentElement.dataset.pageHidden === "true") return { moved: 0, next: null };
  let next: number | null = null;
  const time = steppedTime(now, stepMs);
  let moved = 0;
  for (const a of doc.getAnimations()) {
    if (!("animationName" in a)) continue;
    const t = timing(a);
    if (!t.target || t.target.closest('[data-motion="off"]')) continue;
    const index = stepIndex(time, t, stepMs);
    if (typeof a.currentTime !== "number" || stepIndex(a.currentTime, t, stepMs) !== index) {
      a.currentTime = time;
      moved += 1;
    }
    // Its next step begins here; the grid shows it at the grid time on or after that.
    const boundary = t.delay + (index + 1) * lengthOf(t, stepMs);
    next = Math.min(next ?? now + IDLE_MS, Math.ceil(boundary / stepMs) * stepMs);
  }
  return { moved, next };
}

/**
 * Lets go of the animations that have gone from the document since the last look (`held`), and
 * keeps those of this one (`listed`) for the next. WebKitGTK keeps every animation that script
 * has once held for as long as it has a timeline, and with it its element and the whole subtree
 * that element left with: the equaliser of each call that ended would stay in memory. An
 * animation that has gone (its element removed, or its CSS animation ended) moves nothing any
 * more, so it loses its target and its timeline, and the engine can drop it and its element.
 */
export function releaseGoneAnimations(held: Set<SteppedAnimation>, listed: readonly SteppedAnimation[]): void {
  const now = new Set(listed);
  for (const a of held) {
    if (now.has(a)) continue;
    held.delete(a);
    const effect = a.effect as KeyframeEffect | null;
    if (effect?.target) effect.target = null;
    if (a.timeline) a.timeline = null;
  }
  for (const a of listed) held.add(a);
}

/**
 * Starts the stepper when the root element carries `data-effects="reduced"` (decided once at
 * start, see effects.ts); returns the stop function. Nothing runs with full effects, where the
 * stylesheet lets the engine run its animations itself.
 */
export function startSteppedMotion(doc: Document = document, clock: () => number = () => performance.now()): () => void {
  if (doc.documentElement.dataset.effects !== "reduced" || typeof doc.getAnimations !== "function") return () => {};
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;
  const held = new Set<SteppedAnimation>();
  const looked: SteppedDocument = {
    documentElement: doc.documentElement,
    getAnimations: () => {
      const listed = doc.getAnimations();
      releaseGoneAnimations(held, listed);
      return listed;
    },
  };
  const tick = () => {
    timer = null;
    const now = clock();
    const { next } = advanceAnimations(looked, now);
    if (next !== null) timer = setTimeout(tick, Math.max(1, next - now + 1));
  };
  // Asleep, a look soon after anything that may bring a stepped animation into sight.
  const wake = () => {
    if (!stopped && timer === null) timer = setTimeout(tick, 0);
  };
  const watcher = typeof MutationObserver === "undefined" ? null : new MutationObserver(wake);
  watcher?.observe(doc.documentElement, {
    subtree: true,
    attributes: true,
    attributeFilter: ["data-motion", "data-page-hidden"],
  });
  doc.addEventListener("animationstart", wake, true);
  tick();
  return () => {
    stopped = true;
    held.clear();
    watcher?.disconnect();
    doc.removeEventListener("animationstart", wake, true);
    if (timer !== null) clearTimeout(timer);
  };
}
