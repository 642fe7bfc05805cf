import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { demoState } from "../demo";
import type { HotspotView, MeshcoreView, PingResult } from "../types";
import { addSample, demoSample, formatMs, pingColour, pingStats, pingSummary, pingTargets, type PingSample } from "./ping";
import { startPingSchedule } from "./schedule";

const ok = (ms: number | null): PingSample => ({ ok: true, ms });
const fail: PingSample = { ok: false, ms: null };
const base = demoState();
const hotspot = (id: string, over: Partial<HotspotView> = {}): HotspotView => ({
  ...base.hotspots[0],
  id,
  name: `Pi ${id}`,
  host: `10.0.0.${id.length}`,
  live: [],
  state: "idle",
  mode: "DMR",
  netDown: null,
  ...over,
});
const meshOff: MeshcoreView = { ...base.meshcore, configured: false, link: "offline", demo: false };

describe("pingStats", () => {
  it.each<[string, PingSample[], [number | null, number | null, number | null, number | null, number]]>([
    ["ok 20, 30, failed, 25", [ok(20), ok(30), fail, ok(25)], [25, 20, 30, 7.5, 25]],
    ["one ok 12.34", [ok(12.34)], [12.34, 12.34, 12.34, null, 0]],
    ["three with one failure", [ok(1), fail, ok(3)], [2, 1, 3, 2, 33]],
    ["three with two failures", [fail, ok(5), fail], [5, 5, 5, null, 67]],
    ["only failures", [fail, fail], [null, null, null, null, 100]],
    ["an ok sample without a value counts nowhere", [ok(null), ok(10), fail], [10, 10, 10, null, 33]],
    ["two of eight lost rounds 25 exactly", [ok(1), ok(1), ok(1), ok(1), ok(1), ok(1), fail, fail], [1, 1, 1, 0, 25]],
    ["one of eight lost, 12.5, rounds up", [ok(1), ok(1), ok(1), ok(1), ok(1), ok(1), ok(1), fail], [1, 1, 1, 0, 13]],
    ["no samples", [], [null, null, null, null, 0]],
  ])("%s", (_what, samples, [avg, min, max, jitter, loss]) => {
    expect(pingStats(samples)).toEqual({ avg, min, max, jitter, loss });
  });

  it("reads the table's figures", () => {
    const st = pingStats([ok(20), ok(30), fail, ok(25)]);
    expect([st.avg, st.min, st.max, st.jitter].map(formatMs)).toEqual(["25", "20", "30", "7.5"]);
    expect(formatMs(pingStats([ok(12.34)]).avg)).toBe("12");
  });
});

describe("ms texts and colours", () => {
  it.each<[number | null, string]>([
    [9.96, "10.0"],
    [10, "10"],
    [0.5, "0.5"],
    [159.6, "160"],
    [null, "—"],
  ])("%j ms reads %s", (ms, text) => {
    expect(formatMs(ms)).toBe(text);
  });

  it.each<[PingSample | null, string]>([
    [null, "--border"],
    [fail, "--red"],
    [ok(59.9), "--green"],
    [ok(60), "--amber"],
    [ok(159.9), "--amber"],
    [ok(160), "--red"],
    [ok(null), "--green"],
  ])("%j is %s", (s, colour) => {
    expect(pingColour(s)).toBe(colour);
  });
});

describe("demo answers", () => {
  it("gives row 0 of cycle 1 14 + sin(0.5) × 3.5 + 2 ms", () => {
    expect(demoSample(1, 0, "1.1.1.1").ms).toBeCloseTo(17.678, 3);
    expect(demoSample(1, 0, "1.1.1.1").ms).toBeCloseTo(14 + Math.sin(0.5) * 3.5 + 2, 12);
  });

  it("fails 8.8.8.8 every eleventh cycle and never goes under 0.6 ms", () => {
    expect(demoSample(11, 1, "8.8.8.8")).toEqual(fail);
    expect(demoSample(22, 5, "dns 8.8.8.8")).toEqual(fail);
    expect(demoSample(12, 1, "8.8.8.8").ok).toBe(true);
    expect(demoSample(11, 0, "1.1.1.1").ok).toBe(true);
    for (let k = 1; k < 200; k++) for (let i = 0; i < 12; i++) expect(demoSample(k, i, "h").ms).toBeGreaterThanOrEqual(0.6);
  });
});

describe("ping targets", () => {
  it("lists the internet, every hotspot, distinct non-local masters, then MeshCore", () => {
    const hs = [
      hotspot("a", { state: "onAir", mode: "DMR", dmrAddress: "master.example", network: "BrandMeister", networkDetail: "BM_2341" }),
      hotspot("bb", {
        link: "offline",
        linkDetail: "Connection refused",
        mode: "",
        state: "offline",
        dmrAddress: "master.example",
        network: "Other",
      }),
      hotspot("ccc", { dmrAddress: "127.0.1.1" }),
      hotspot("dddd", { dmrAddress: "localhost" }),
      hotspot("eeeee", { dmrAddress: "::1" }),
      hotspot("ffffff", { dmrAddress: "0.0.0.0" }),
      hotspot("g", { dmrAddress: "tgif.example", network: null, networkDetail: null, netDown: { since: "12:01:02", attempts: 3 } }),
    ];
    const mesh: MeshcoreView = { ...meshOff, configured: true, host: "192.168.1.70", port: null, link: "connecting", nodeName: null, freqMhz: 869.525 };
    const rows = pingTargets(hs, mesh);
    expect(rows.map((r) => [r.host, r.name, r.group])).toEqual([
      ["1.1.1.1", "Internet", "Internet"],
      ["8.8.8.8", "Internet 2", "Internet"],
      ["10.0.0.1", "Pi a", "Hotspot"],
      ["10.0.0.2", "Pi bb", "Hotspot"],
      ["10.0.0.3", "Pi ccc", "Hotspot"],
      ["10.0.0.4", "Pi dddd", "Hotspot"],
      ["10.0.0.5", "Pi eeeee", "Hotspot"],
      ["10.0.0.6", "Pi ffffff", "Hotspot"],
      ["10.0.0.1", "Pi g", "Hotspot"],
      ["master.example", "BrandMeister", "DMR master"],
      ["tgif.example", "DMR master", "DMR master"],
      ["192.168.1.70", "MeshCore", "MeshCore"],
    ]);
    expect(rows[2].info).toEqual(["State: on air", "Mode: DMR"]);
    expect(rows[3].info).toEqual(["State: offline", "Connection refused"]);
    expect(rows[4].info).toEqual(["State: idle", "Mode: DMR"]);
    expect(rows[9].info).toEqual(["BM_2341", "Login accepted"]);
    expect(rows[10].info).toEqual(["Login refused since 12:01:02"]);
    expect(rows[11].info).toEqual(["TCP port 5000", "Link: connecting", "869.525 MHz"]);
  });

  it("gives the fixed MeshCore row in demo mode and none when not set up", () => {
    expect(pingTargets([], { ...meshOff, demo: true }).at(-1)).toEqual({
      host: "192.168.1.60",
      name: "GM4QXZ Home",
      group: "MeshCore",
      info: ["TCP port 5000", "Link: online", "869.618 MHz"],
    });
    expect(pingTargets([], meshOff)).toHaveLength(2);
    expect(pingTargets([], { ...meshOff, configured: true, host: "" })).toHaveLength(2);
    const named = pingTargets([], { ...meshOff, configured: true, host: "m", port: 4000, nodeName: "Node", freqMhz: 0 });
    expect(named.at(-1)).toMatchObject({ name: "Node", info: ["TCP port 4000", "Link: offline"] });
  });
});

describe("samples and summary", () => {
  it("keeps the last 40 samples of a host", () => {
    const map = new Map<string, PingSample[]>();
    for (let i = 1; i <= 41; i++) addSample(map, "h", ok(i));
    expect(map.get("h")).toHaveLength(40);
    expect(map.get("h")![0]).toEqual(ok(2));
    expect(map.get("h")!.at(-1)).toEqual(ok(41));
  });

  it("counts rows with samples and rows whose latest answer is ok", () => {
    const rows = pingTargets([], meshOff);
    const map = new Map<string, PingSample[]>();
    expect(pingSummary(rows, map)).toEqual({ reporting: 0, up: 0, avg: null });
    addSample(map, "1.1.1.1", ok(10));
    addSample(map, "8.8.8.8", ok(30));
    addSample(map, "8.8.8.8", fail);
    expect(pingSummary(rows, map)).toEqual({ reporting: 2, up: 1, avg: 20 });
    addSample(map, "elsewhere", ok(1000));
    expect(pingSummary(rows, map).avg).toBe(20);
  });
});

describe("ping schedule", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** A back end whose answers the test gives by hand. */
  function backEnd() {
    const calls: Array<{ hosts: string[]; resolve: (r: PingResult[]) => void; reject: (e: unknown) => void }> = [];
    const ping = (hosts: string[]) => new Promise<PingResult[]>((resolve, reject) => calls.push({ hosts, resolve, reject }));
    return { calls, ping };
  }

  it("asks at once and every 5 s; a failed call is a failed ping for every host", async () => {
    const { calls, ping } = backEnd();
    const got: Array<[string, PingSample]> = [];
    const stop = startPingSchedule({ hosts: ["a", "b"], demo: false, local: false, counter: { k: 0 }, ping, add: (h, s) => got.push([h, s]) });
    expect(calls.map((c) => c.hosts)).toEqual([["a", "b"]]);
    vi.advanceTimersByTime(4999);
    expect(calls).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(calls).toHaveLength(2);
    // Cycles do not wait for one another: the later answer arrives first.
    calls[1].resolve([{ host: "a", ok: true, ms: 3 }, { host: "a", ok: false, ms: null }]);
    await vi.advanceTimersByTimeAsync(0);
    calls[0].reject("ping failed");
    await vi.advanceTimersByTimeAsync(0);
    expect(got).toEqual([
      ["a", ok(3)],
      ["a", fail],
      ["a", fail],
      ["b", fail],
    ]);
    stop();
  });

  it("drops the late answers of a cancelled schedule", async () => {
    const { calls, ping } = backEnd();
    const got: string[] = [];
    const stop = startPingSchedule({ hosts: ["a"], demo: false, local: false, counter: { k: 0 }, ping, add: (h) => got.push(h) });
    stop();
    calls[0].resolve([{ host: "a", ok: true, ms: 1 }]);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(got).toEqual([]);
    expect(calls).toHaveLength(1);
    const second = startPingSchedule({ hosts: ["a"], demo: false, local: false, counter: { k: 0 }, ping, add: (h) => got.push(h) });
    stop();
    calls[1].reject("x");
    await vi.advanceTimersByTimeAsync(0);
    expect(got).toEqual(["a"]);
    second();
  });

  it("makes up its answers every 2 s in demo mode, counting cycles across schedules", () => {
    const counter = { k: 0 };
    const got: Array<[string, PingSample]> = [];
    const ping = vi.fn();
    const add = (h: string, s: PingSample) => got.push([h, s]);
    const stop = startPingSchedule({ hosts: ["1.1.1.1", "8.8.8.8"], demo: true, local: true, counter, ping, add });
    vi.advanceTimersByTime(2000);
    stop();
    expect(counter.k).toBe(2);
    expect(got.map(([h]) => h)).toEqual(["1.1.1.1", "8.8.8.8", "1.1.1.1", "8.8.8.8"]);
    expect(got[0][1]).toEqual(demoSample(1, 0, "1.1.1.1"));
    const again = startPingSchedule({ hosts: ["x"], demo: true, local: true, counter, ping, add });
    again();
    expect(counter.k).toBe(3);
    expect(ping).not.toHaveBeenCalled();
  });
});
