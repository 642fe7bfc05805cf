// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { STEP_MS, advanceAnimations, startSteppedMotion, steppedTime, type SteppedAnimation } from "./steppedMotion";

function animation(target: Element, currentTime: number, kind: "animation" | "transition" = "animation"): SteppedAnimation {
  const a: SteppedAnimation & { animationName?: string } = {
    currentTime,
    effect: { target } as unknown as AnimationEffect,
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

describe("advanceAnimations", () => {
  it("moves the animations of moving parts to the step, all to the same time", () => {
    const el = page('<div id="a"></div><div data-motion="on"><b id="b"></b></div>');
    const list = [animation(el("a"), 0), animation(el("b"), 37)];
    const doc = { documentElement: document.documentElement, getAnimations: () => list };
    expect(advanceAnimations(doc, 5 * STEP_MS + 17)).toBe(2);
    expect(list.map((a) => a.currentTime)).toEqual([5 * STEP_MS, 5 * STEP_MS]);
    // Within the same step nothing is touched again.
    expect(advanceAnimations(doc, 5 * STEP_MS + 90)).toBe(0);
  });

  it("leaves still parts, transitions and a hidden page alone", () => {
    const el = page('<div data-motion="off"><b id="off"></b></div><i id="t"></i><u id="on"></u>');
    const off = animation(el("off"), 0);
    const transition = animation(el("t"), 0, "transition");
    const on = animation(el("on"), 0);
    const detached = { currentTime: 0, effect: null, animationName: "lamp-fade" } as SteppedAnimation;
    const doc = { documentElement: document.documentElement, getAnimations: () => [off, transition, on, detached] };

    document.documentElement.dataset.pageHidden = "true";
    expect(advanceAnimations(doc, 3 * STEP_MS)).toBe(0);
    expect(on.currentTime).toBe(0);

    document.documentElement.dataset.pageHidden = "false";
    expect(advanceAnimations(doc, 3 * STEP_MS)).toBe(1);
    expect([off.currentTime, transition.currentTime, on.currentTime, detached.currentTime]).toEqual([0, 0, 3 * STEP_MS, 0]);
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
      now = 7 * STEP_MS + 1;
      vi.advanceTimersByTime(STEP_MS);
      expect(a.currentTime).toBe(7 * STEP_MS);
      stop();
      now = 20 * STEP_MS;
      vi.advanceTimersByTime(5 * STEP_MS);
      expect(a.currentTime).toBe(7 * STEP_MS);
    } finally {
      delete (document as unknown as { getAnimations?: unknown }).getAnimations;
    }
  });
});
