// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  IDLE_MS,
  STEP_MS,
  advanceAnimations,
  startSteppedMotion,
  stepLength,
  steppedTime,
  type SteppedAnimation,
} from "./steppedMotion";

const EQ_FRAMES = [
  { computedOffset: 0, easing: "steps(4, jump-none)" },
  { computedOffset: 0.5, easing: "steps(4, jump-none)" },
  { computedOffset: 1, easing: "steps(4, jump-none)" },
];

/** The document's timeline, which jsdom lacks. */
const TIMELINE = { currentTime: 0 } as AnimationTimeline;

/** A CSS animation (or with kind "transition" a transition) of `target`, 1.6 s in steps of 200 ms. */
function animation(
  target: Element,
  currentTime: number,
  kind: "animation" | "transition" = "animation",
  { delay = 0, duration = 1600, frames = EQ_FRAMES } = {},
): SteppedAnimation {
  const a: SteppedAnimation & { animationName?: string } = {
    currentTime,
    timeline: TIMELINE,
    effect: { target, getTiming: () => ({ delay, duration }), getKeyframes: () => frames } as unknown as AnimationEffect,
  };
  if (kind === "animation") a.animationName = "eq-fill";
  return a;
}

function page(html: string) {
  document.body.innerHTML = html;
  delete document.documentElement.dataset.pageHidden;
  const el = (id: string) => document.getElementById(id)!;
  return el;
}

afterEach(() => {
  document.body.innerHTML = "";
  delete document.documentElement.dataset.effects;
  delete document.documentElement.dataset.pageHidden;
  vi.useRealTimers();
});

describe("steppedTime", () => {
  it.each([
    [0, 0],
    [STEP_MS - 1, 0],
    [STEP_MS, STEP_MS],
    [10 * STEP_MS + 3, 10 * STEP_MS],
  ])("%d ms shows the step at %d ms", (now, shown) => {
    expect(steppedTime(now)).toBe(shown);
  });
});

describe("stepLength", () => {
  const frames = (easing: string, ...offsets: number[]) => offsets.map((computedOffset) => ({ computedOffset, easing }));
  it.each([
    ["the equaliser: 1.6 s, two halves in 4 steps", 1600, EQ_FRAMES, 200],
    ["the lamp: 2 s, two halves in 2 steps", 2000, frames("steps(2, jump-none)", 0, 0.5, 1), 500],
    ["the ping: 2.2 s, one interval in 5 steps", 2200, frames("steps(5, jump-none)", 0, 1), 440],
    ["an uneven interval counts its shortest", 1000, frames("steps(2)", 0, 0.2, 1), 100],
    ["a smooth interval", 1000, frames("ease-in-out", 0, 1), null],
    ["no length", 0, EQ_FRAMES, null],
    ["a single keyframe", 1000, frames("steps(2)", 0), null],
  ])("%s", (_name, duration, keyframes, length) => {
    expect(stepLength(duration, keyframes)).toBe(length);
  });
});

describe("advanceAnimations", () => {
  it("moves the animations of moving parts to the grid time when their step changes, and says when the next one does", () => {
    const el = page('<div id="a"></div><div data-motion="on"><b id="b"></b></div>');
    const lamp = [
      { computedOffset: 0, easing: "steps(2, jump-none)" },
      { computedOffset: 0.5, easing: "steps(2, jump-none)" },
      { computedOffset: 1, easing: "steps(2, jump-none)" },
    ];
    const bar = animation(el("a"), 0, "animation", { delay: -100 });
    const blink = animation(el("b"), 0, "animation", { duration: 2000, frames: lamp });
    const doc = { documentElement: document.documentElement, getAnimations: () => [bar, blink] };

    // At 1017 ms the bar (steps of 200 ms, 100 ms ahead) and the lamp (steps of 500 ms) both show another step.
    expect(advanceAnimations(doc, 1017)).toEqual({ moved: 2, next: 1200 });
    expect([bar.currentTime, blink.currentTime]).toEqual([1000, 1000]);
    // At 1217 only the bar does; the lamp's next step starts at 1500.
    expect(advanceAnimations(doc, 1217)).toEqual({ moved: 1, next: 1400 });
    expect([bar.currentTime, blink.currentTime]).toEqual([1200, 1000]);
    // Within a grid step nothing is touched again.
    expect(advanceAnimations(doc, 1390).moved).toBe(0);
  });

  it("leaves still parts, transitions and a hidden page alone, and then has no next look", () => {
    const el = page('<div data-motion="off"><b id="off"></b></div><i id="t"></i><u id="on"></u>');
    const off = animation(el("off"), 0);
    const transition = animation(el("t"), 0, "transition");
    const on = animation(el("on"), 0);
    const detached = { currentTime: 0, effect: null, animationName: "lamp-fade" } as SteppedAnimation;
    const doc = { documentElement: document.documentElement, getAnimations: () => [off, transition, on, detached] };

    document.documentElement.dataset.pageHidden = "true";
    expect(advanceAnimations(doc, 3 * STEP_MS)).toEqual({ moved: 0, next: null });
    expect(on.currentTime).toBe(0);

    document.documentElement.dataset.pageHidden = "false";
    expect(advanceAnimations(doc, 3 * STEP_MS).moved).toBe(1);
    expect([off.currentTime, transition.currentTime, on.currentTime, detached.currentTime]).toEqual([0, 0, 3 * STEP_MS, 0]);

    const still = { documentElement: document.documentElement, getAnimations: () => [off, transition, detached] };
    expect(advanceAnimations(still, 500)).toEqual({ moved: 0, next: null });
  });
});

describe("startSteppedMotion", () => {
  it("runs only with reduced effects, and stops", () => {
    vi.useFakeTimers();
    const el = page('<b id="b"></b>');
    const a = animation(el("b"), 0);
    const getAnimations = vi.fn(() => [a]);
    Object.defineProperty(document, "getAnimations", { value: getAnimations, configurable: true });
    let now = 0;
    const clock = () => now;
    try {
      document.documentElement.dataset.effects = "full";
      startSteppedMotion(document, clock);
      vi.advanceTimersByTime(5 * STEP_MS);
      expect(getAnimations).not.toHaveBeenCalled();

      document.documentElement.dataset.effects = "reduced";
      const stop = startSteppedMotion(document, clock);
      expect(a.currentTime).toBe(0);
      now = 7 * STEP_MS + 1;
      vi.advanceTimersByTime(IDLE_MS);
      expect(a.currentTime).toBe(7 * STEP_MS);
      stop();
      now = 20 * STEP_MS;
      vi.advanceTimersByTime(5 * IDLE_MS);
      expect(a.currentTime).toBe(7 * STEP_MS);
    } finally {
      delete (document as unknown as { getAnimations?: unknown }).getAnimations;
    }
  });

  it("sleeps while no stepped animation can be seen, and wakes when one comes into view or starts", async () => {
    vi.useFakeTimers();
    const el = page('<div id="box" data-motion="off"><b id="b"></b></div><i id="lamp"></i>');
    const bar = animation(el("b"), 0);
    const animations: SteppedAnimation[] = [bar];
    const getAnimations = vi.fn(() => animations);
    Object.defineProperty(document, "getAnimations", { value: getAnimations, configurable: true });
    let now = 0;
    document.documentElement.dataset.effects = "reduced";
    const stop = startSteppedMotion(document, () => now);
    try {
      vi.advanceTimersByTime(10 * IDLE_MS);
      expect(getAnimations).toHaveBeenCalledTimes(1);

      // The box comes into the window: its bar moves at once and then steps on.
      now = 5 * STEP_MS + 1;
      el("box").dataset.motion = "on";
      await vi.advanceTimersByTimeAsync(0);
      expect(bar.currentTime).toBe(5 * STEP_MS);
      now = 6 * STEP_MS + 1;
      await vi.advanceTimersByTimeAsync(STEP_MS);
      expect(bar.currentTime).toBe(6 * STEP_MS);

      // Out of the window again: asleep, until a new animation starts outside any box.
      el("box").dataset.motion = "off";
      await vi.advanceTimersByTimeAsync(IDLE_MS + STEP_MS);
      const looks = getAnimations.mock.calls.length;
      await vi.advanceTimersByTimeAsync(10 * IDLE_MS);
      expect(getAnimations).toHaveBeenCalledTimes(looks);
      const lamp = animation(el("lamp"), 0);
      animations.push(lamp);
      now = 40 * STEP_MS + 1;
      el("lamp").dispatchEvent(new Event("animationstart", { bubbles: true }));
      await vi.advanceTimersByTimeAsync(0);
      expect(lamp.currentTime).toBe(40 * STEP_MS);
    } finally {
      stop();
      delete (document as unknown as { getAnimations?: unknown }).getAnimations;
    }
  });

  it("lets go of the elements of animations that have gone, and moves on those still shown", () => {
    vi.useFakeTimers();
    const el = page('<div id="card"><b id="bar"></b></div><i id="lamp"></i><u id="ended"></u><s id="off"></s>');
    const [bar, lamp, ended, off] = ["bar", "lamp", "ended", "off"].map((id) => animation(el(id), 0));
    let animations: SteppedAnimation[] = [bar, lamp, ended, off];
    Object.defineProperty(document, "getAnimations", { value: () => animations, configurable: true });
    const target = (a: SteppedAnimation) => (a.effect as KeyframeEffect).target;
    let now = STEP_MS + 1;
    document.documentElement.dataset.effects = "reduced";
    const stop = startSteppedMotion(document, () => now);
    try {
      // The card goes with its bar, and the last CSS animation of a part still shown ends.
      const card = el("card");
      card.remove();
      animations = [lamp, off];
      now = 2 * STEP_MS + 1;
      vi.advanceTimersByTime(IDLE_MS);
      expect([target(bar), target(ended)]).toEqual([null, null]);
      expect([bar.timeline, ended.timeline]).toEqual([null, null]);
      expect([target(lamp), target(off)]).toEqual([el("lamp"), el("off")]);
      expect([lamp.timeline, off.timeline]).toEqual([TIMELINE, TIMELINE]);
      expect(lamp.currentTime).toBe(2 * STEP_MS);
    } finally {
      stop();
      delete (document as unknown as { getAnimations?: unknown }).getAnimations;
    }
  });
});
