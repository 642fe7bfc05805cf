import { describe, expect, test } from "vitest";
import { demoState } from "../demo";
import type { HotspotView, RadioView } from "../types";
import {
  applyFtmUpdate,
  applyHotspotUpdate,
  applyMeshUpdate,
  applyRadioUpdate,
  applyUdpUpdate,
  hotspotTimes,
  localCallsign,
  mergeById,
  stampHotspot,
  stampState,
} from "./merge";

const hotspot = (id: string, over: Partial<HotspotView> = {}): HotspotView => ({
  ...demoState().hotspots[1],
  id,
  name: id,
  ...over,
});

describe("mergeById", () => {
  test("replaces every entry with the id in place and keeps the others", () => {
    const list = [{ id: "a", v: 1 }, { id: "b", v: 1 }, { id: "a", v: 2 }];
    expect(mergeById(list, { id: "a", v: 9 })).toEqual([{ id: "a", v: 9 }, { id: "b", v: 1 }, { id: "a", v: 9 }]);
    expect(list[0].v).toBe(1); // the old list is left alone
  });
  test("appends an unknown id at the end", () => {
    expect(mergeById([{ id: "a" }], { id: "z" })).toEqual([{ id: "a" }, { id: "z" }]);
  });
});

describe("hotspot-update", () => {
  test("without a state the record is dropped but its id is stamped", () => {
    const stamps = stampHotspot(new Map(), "dmr", 1000);
    expect(applyHotspotUpdate(null, hotspot("dmr"))).toBeNull();
    expect(stamps.get("dmr")).toBe(1000);
  });
  test("merges into the hotspots and touches nothing else of the state", () => {
    const s = demoState();
    const updated = hotspot("ysf", { state: "offline", link: "offline" });
    const next = applyHotspotUpdate(s, updated)!;
    expect(next.hotspots.map((h) => h.id)).toEqual(["dmr", "ysf"]);
    expect(next.hotspots[1]).toBe(updated);
    expect(next.hotspots[0]).toBe(s.hotspots[0]);
    for (const key of ["configs", "radioConfigs", "warning", "demo", "callsign", "qrzUser", "radios", "udp"] as const) {
      expect(next[key]).toBe(s[key]);
    }
  });
  test("a new id adds a card at the end", () => {
    const next = applyHotspotUpdate(demoState(), hotspot("new"))!;
    expect(next.hotspots.map((h) => h.id)).toEqual(["dmr", "ysf", "new"]);
  });
});

describe("the other events", () => {
  const s = demoState();
  const radio: RadioView = { ...s.radios[0], id: "hf", freqHz: 7074000 };
  test("radio-update merges by id, a new radio goes last", () => {
    expect(applyRadioUpdate(s, radio)!.radios.map((r) => [r.id, r.freqHz])).toEqual([
      ["hf", 7074000],
      ["vhf", 144300000],
    ]);
    expect(applyRadioUpdate(s, { ...radio, id: "uhf" })!.radios.map((r) => r.id)).toEqual(["hf", "vhf", "uhf"]);
  });
  test("udp, mesh and ftm updates replace their part whole", () => {
    const udp = { ...s.udp, decodes: [] };
    const mesh = { ...s.meshcore, nodes: [] };
    const ftm = { ...s.ftm400, gps: null };
    expect(applyUdpUpdate(s, udp)!.udp).toBe(udp);
    expect(applyMeshUpdate(s, mesh)!.meshcore).toBe(mesh);
    expect(applyFtmUpdate(s, ftm)!.ftm400).toBe(ftm);
    expect(applyUdpUpdate(s, udp)!.hotspots).toBe(s.hotspots);
  });
  test("every event without a state is dropped", () => {
    expect(applyRadioUpdate(null, radio)).toBeNull();
    expect(applyUdpUpdate(null, s.udp)).toBeNull();
    expect(applyMeshUpdate(null, s.meshcore)).toBeNull();
    expect(applyFtmUpdate(null, s.ftm400)).toBeNull();
  });
});

describe("arrival stamps and timers", () => {
  test("a full state stamps all its hotspots with one instant", () => {
    const stamps = stampState(new Map([["old", 5]]), demoState(), 700);
    expect([...stamps.entries()]).toEqual([
      ["old", 5],
      ["dmr", 700],
      ["ysf", 700],
    ]);
  });
  test("on air the extra time is the time since the update; otherwise 0", () => {
    const stamps = new Map([["a", 1000]]);
    expect(hotspotTimes(hotspot("a", { state: "onAir" }), stamps, 4500)).toEqual({ sinceUpdateMs: 3500, extraOnAirMs: 3500 });
    expect(hotspotTimes(hotspot("a", { state: "idle" }), stamps, 4500)).toEqual({ sinceUpdateMs: 3500, extraOnAirMs: 0 });
  });
  test("a hotspot without a stamp counts from now", () => {
    expect(hotspotTimes(hotspot("x", { state: "onAir" }), new Map(), 4500)).toEqual({ sinceUpdateMs: 0, extraOnAirMs: 0 });
  });
});

test("the browser-only callsign is trimmed and upper-cased, none when empty", () => {
  expect(localCallsign("  g4abc ")).toBe("G4ABC");
  expect(localCallsign("   ")).toBeNull();
});
