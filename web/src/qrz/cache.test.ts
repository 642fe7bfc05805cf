import { describe, expect, it } from "vitest";
import { QRZ_CACHE_LIMIT, QrzCache, demoQrzAnswer, qrzLineText } from "./cache";
import type { QrzAnswer, QrzResult } from "./types";

function ok(name: string, city: string, state = ""): QrzResult {
  return { status: "ok", note: null, info: { call: "X", name, city, state, country: "", grid: "", class: "" } };
}

/** A fake `qrz_lookup` whose answers the test settles by hand. */
function fakeBridge(inside = true) {
  const calls: string[] = [];
  const waiting: Array<{ call: string; resolve: (v: unknown) => void; reject: (e: unknown) => void }> = [];
  const cache = new QrzCache({
    lookup: (call) => {
      calls.push(call);
      return new Promise((resolve, reject) => waiting.push({ call, resolve, reject }));
    },
    insideShell: () => inside,
  });
  return { cache, calls, waiting };
}

/** Runs queued promise reactions. */
const settle = () => new Promise((r) => setTimeout(r, 0));

function line(cache: QrzCache, call: string | null, demo = false) {
  const seen: QrzAnswer[] = [];
  const cancel = cache.answerFor(call, demo, (a) => seen.push(a));
  return { seen, cancel, last: () => seen[seen.length - 1] };
}

describe("QRZ cache", () => {
  it("shares one lookup between two lines with the same caller", async () => {
    const { cache, calls, waiting } = fakeBridge();
    const a = line(cache, "G4DEMO");
    const b = line(cache, "G4DEMO");
    expect(calls).toEqual(["G4DEMO"]);
    expect(a.last()).toBe("loading");
    expect(b.last()).toBe("loading");
    waiting[0].resolve(ok("Ann", "Leeds"));
    await settle();
    expect(qrzLineText(a.last())).toBe("Ann · Leeds");
    expect(qrzLineText(b.last())).toBe("Ann · Leeds");
  });

  it("keeps a notFound answer: the caller coming back causes no new lookup", async () => {
    const { cache, calls, waiting } = fakeBridge();
    const first = line(cache, "M0NONE");
    waiting[0].resolve({ status: "notFound" });
    await settle();
    first.cancel();
    const again = line(cache, "M0NONE");
    expect(again.last()).toBe("loading"); // settled answers still arrive asynchronously
    await settle();
    expect(again.last()).toEqual({ status: "notFound" });
    expect(qrzLineText(again.last())).toBeNull();
    expect(calls).toEqual(["M0NONE"]);
  });

  it.each<QrzResult>([{ status: "skip" }, { status: "notConfigured" }, { status: "badLogin", message: "no" }, ok("A", "")])(
    "keeps a %j answer until the cache is emptied",
    async (answer) => {
      const { cache, waiting } = fakeBridge();
      line(cache, "G4DEMO");
      waiting[0].resolve(answer);
      await settle();
      expect(cache.has("G4DEMO")).toBe(true);
    },
  );

  it("turns a failed command into an error that is shown as nothing and asked again", async () => {
    const { cache, calls, waiting } = fakeBridge();
    const first = line(cache, "G4DEMO");
    waiting[0].reject("Could not reach QRZ.");
    await settle();
    expect(first.last()).toEqual({ status: "error", message: "Could not reach QRZ." });
    expect(qrzLineText(first.last())).toBeNull();
    expect(cache.has("G4DEMO")).toBe(false);
    line(cache, "G4DEMO");
    expect(calls).toEqual(["G4DEMO", "G4DEMO"]);
  });

  it("drops an error answer that arrives after the call ended, and asks again next time", async () => {
    const { cache, calls, waiting } = fakeBridge();
    const first = line(cache, "G4DEMO");
    first.cancel();
    waiting[0].resolve({ status: "error", message: "timeout" });
    await settle();
    expect(first.seen).toEqual(["loading"]);
    expect(cache.has("G4DEMO")).toBe(false);
    line(cache, "G4DEMO");
    expect(calls).toHaveLength(2);
  });

  it("keeps a good answer that arrives after its line went, for the next asker", async () => {
    const { cache, calls, waiting } = fakeBridge();
    line(cache, "G4DEMO").cancel();
    waiting[0].resolve(ok("Ann", "Leeds"));
    await settle();
    const next = line(cache, "G4DEMO");
    await settle();
    expect(qrzLineText(next.last())).toBe("Ann · Leeds");
    expect(calls).toHaveLength(1);
  });

  it("empties on clear, raises the generation, runs the hooks and asks again", async () => {
    const { cache, calls, waiting } = fakeBridge();
    line(cache, "G4DEMO");
    waiting[0].resolve({ status: "notConfigured" });
    await settle();
    let redraws = 0;
    const unsubscribe = cache.subscribe(() => redraws++);
    const before = cache.generation;
    cache.clear();
    expect(cache.generation).toBe(before + 1);
    expect(redraws).toBe(1);
    expect(cache.size).toBe(0);
    const again = line(cache, "G4DEMO");
    expect(again.last()).toBe("loading");
    waiting[1].resolve(ok("Ann", "Leeds"));
    await settle();
    expect(qrzLineText(again.last())).toBe("Ann · Leeds");
    expect(calls).toEqual(["G4DEMO", "G4DEMO"]);
    unsubscribe();
    cache.clear();
    expect(redraws).toBe(1);
  });

  it("does not let an old error remove the request made after a clear", async () => {
    const { cache, waiting } = fakeBridge();
    line(cache, "G4DEMO");
    cache.clear();
    line(cache, "G4DEMO");
    waiting[0].resolve({ status: "error", message: "old" });
    await settle();
    expect(cache.has("G4DEMO")).toBe(true);
  });

  it("answers demo hotspots and pages outside the shell with the demo answer, without a command", () => {
    const inside = fakeBridge(true);
    const demo = line(inside.cache, "G4DEMO", true);
    expect(demo.seen).toEqual([demoQrzAnswer("G4DEMO")]);
    expect(qrzLineText(demo.last())).toBe("Demo Operator · Anytown");
    expect(inside.calls).toEqual([]);
    expect(inside.cache.size).toBe(0);

    const outside = fakeBridge(false);
    const browser = line(outside.cache, "M0TEST", false);
    expect(qrzLineText(browser.last())).toBe("Demo Operator · Anytown");
    expect(outside.calls).toEqual([]);
  });

  it("gives nothing for no callsign", () => {
    const { cache, calls } = fakeBridge();
    expect(line(cache, null).seen).toEqual([null]);
    expect(line(cache, "").seen).toEqual([null]);
    expect(calls).toEqual([]);
  });

  it("takes a bridge that throws at once as an error answer", async () => {
    const cache = new QrzCache({
      lookup: () => {
        throw new Error("no bridge");
      },
      insideShell: () => true,
    });
    const l = line(cache, "G4DEMO");
    await settle();
    expect(l.last()).toEqual({ status: "error", message: "no bridge" });
    expect(cache.has("G4DEMO")).toBe(false);
  });
});

describe("QRZ cache bound", () => {
  it("keeps at most 500 callsigns, dropping the oldest answers first", async () => {
    const { cache, calls, waiting } = fakeBridge();
    for (let i = 0; i < QRZ_CACHE_LIMIT + 2; i++) line(cache, `M${i}ABC`);
    for (const w of waiting) w.resolve(ok("Op", "Town"));
    await settle();
    expect(cache.size).toBe(QRZ_CACHE_LIMIT);
    expect(cache.has("M0ABC")).toBe(false);
    expect(cache.has("M1ABC")).toBe(false);
    expect(cache.has("M2ABC")).toBe(true);
    expect(cache.has(`M${QRZ_CACHE_LIMIT + 1}ABC`)).toBe(true);
    // A kept caller is not asked again; a dropped one is (and pushes out the next oldest).
    const asked = calls.length;
    line(cache, `M${QRZ_CACHE_LIMIT + 1}ABC`);
    line(cache, "M0ABC");
    expect(calls.slice(asked)).toEqual(["M0ABC"]);
    expect(cache.has("M2ABC")).toBe(false);
    expect(cache.size).toBe(QRZ_CACHE_LIMIT);
  });
});

describe("qrzLineText", () => {
  it.each<[QrzAnswer, string | null]>([
    [ok("Ann Smith", "Leeds", "West Yorkshire"), "Ann Smith · Leeds, West Yorkshire"],
    [ok("", "Anytown"), "Anytown"],
    [ok("Ann", ""), "Ann"],
    [ok("", "", "Ohio"), "Ohio"],
    [ok("", ""), null],
    [{ status: "notFound" }, null],
    [{ status: "badLogin", message: "x" }, null],
    ["loading", null],
    [null, null],
  ])("%j -> %s", (answer, text) => {
    expect(qrzLineText(answer)).toBe(text);
  });
});
