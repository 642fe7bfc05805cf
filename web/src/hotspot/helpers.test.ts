import { describe, expect, it } from "vitest";
import { piClockText } from "./piClock";
import { formatOnAirTime } from "./onAirTime";
import { formatHotspotMHz } from "./frequency";
import { durationText, hotspotChip, hotspotPill, isActive, isDmrHotspot, liveBadge, notActiveText } from "./badges";
import { heardListRows, lastCall, lastCallOnSlot, previousCall, recentCells } from "./calls";

describe("piClockText", () => {
  it.each<[string, number, string]>([
    ["20:41:07", 0, "20:41:07"],
    ["20:41:07", 999, "20:41:07"], // whole seconds only
    ["20:41:07", 1000, "20:41:08"],
    ["23:59:58", 5000, "00:00:03"],
    ["23:59:58", 5000 + 86_400_000, "00:00:03"],
    ["9:5:1", 0, "09:05:01"],
    ["20:41:07:99", 250, "20:41:07"], // only the first three parts count
    ["n/a", 5000, "n/a"],
    ["20:41", 5000, "20:41"],
    ["20:4x:07", 5000, "20:4x:07"],
    ["20::07", 5000, "20::07"],
    ["20:41:07.5", 5000, "20:41:07.5"],
    ["", 5000, ""],
  ])("%j after %d ms -> %s", (piTime, since, text) => {
    expect(piClockText(piTime, since)).toBe(text);
  });

  it("ticks on across a minute and an hour", () => {
    expect(piClockText("10:59:59", 1000)).toBe("11:00:00");
    expect(piClockText("10:00:30", 90_000)).toBe("10:02:00");
  });
});

describe("formatOnAirTime", () => {
  it.each<[number, number, string]>([
    [4200, 3500, "0:07"],
    [4200, 0, "0:04"],
    [0, 0, "0:00"],
    [727_000, 0, "12:07"],
    [4_503_000, 0, "75:03"],
    [59_999, 0, "0:59"],
    [59_750, 250, "1:00"],
    [-5000, 1000, "0:00"], // never below zero
  ])("%d + %d -> %s", (elapsed, extra, text) => {
    expect(formatOnAirTime(elapsed, extra)).toBe(text);
  });

  it("advances with the page's quarter-second redraws", () => {
    const shown = [0, 250, 500, 750, 1000, 1250].map((extra) => formatOnAirTime(4200, extra));
    expect(shown).toEqual(["0:04", "0:04", "0:04", "0:04", "0:05", "0:05"]);
  });
});

describe("formatHotspotMHz", () => {
  it.each<[number | null, string]>([
    [430_450_000, "430.4500"],
    [438_800_000, "438.8000"],
    [433_550_000, "433.5500"],
    [144_987_500, "144.9875"],
    [1_296_012_340, "1296.0123"],
    [0, "—"],
    [null, "—"],
  ])("%s -> %s", (hz, text) => {
    expect(formatHotspotMHz(hz)).toBe(text);
  });
});

describe("hotspot state", () => {
  it.each<[string, string, string]>([
    ["onAir", "accent", "On air"],
    ["idle", "ok", "Online"],
    ["networkDown", "bad", "Net down"],
    ["offline", "warn", "Offline"],
    ["connecting", "dim", "Connecting"],
  ])("pill for %s", (state, tone, text) => {
    expect(hotspotPill(state)).toEqual({ tone, text });
  });

  it("is active only while online and not offline or connecting", () => {
    expect(isActive({ link: "online", state: "idle" })).toBe(true);
    expect(isActive({ link: "online", state: "onAir" })).toBe(true);
    expect(isActive({ link: "online", state: "networkDown" })).toBe(true);
    expect(isActive({ link: "offline", state: "offline" })).toBe(false);
    expect(isActive({ link: "connecting", state: "connecting" })).toBe(false);
    expect(isActive({ link: "offline", state: "idle" })).toBe(false);
  });

  it("names the not-active box after the state", () => {
    expect(notActiveText({ link: "connecting", state: "connecting" })).toBe("Connecting…");
    expect(notActiveText({ link: "offline", state: "offline" })).toBe("Offline");
  });
});

const view = (over: Partial<{ mode: string | null; network: string | null; room: string | null; live: { mode: string }[]; heard: { mode: string }[] }>) => ({
  mode: null,
  network: null,
  room: null,
  live: [],
  heard: [],
  ...over,
});

describe("DMR detection and the header chip", () => {
  it.each<[string, ReturnType<typeof view>, boolean, string | null]>([
    ["network name for DMR", view({ mode: "DMR", network: "BrandMeister" }), true, "BrandMeister"],
    ["DMR without network", view({ mode: "DMR" }), true, "DMR"],
    ["DMR from a live call", view({ mode: "Idle", live: [{ mode: "DMR" }], network: "TGIF" }), true, "TGIF"],
    ["DMR from the newest heard call", view({ mode: "Idle", heard: [{ mode: "dmr" }] }), true, "DMR"],
    ["YSF room", view({ mode: "System Fusion", room: "UK-Wide-Link" }), false, "UK-Wide-Link"],
    ["Fusion without room", view({ mode: "System Fusion" }), false, "YSF"],
    ["ysf mode text", view({ mode: "ysf" }), false, "YSF"],
    ["only Idle", view({ mode: "Idle" }), false, "Idle"],
    ["no mode at all", view({}), false, null],
    ["empty room", view({ mode: "YSF", room: "" }), false, null],
  ])("%s", (_name, v, dmr, chip) => {
    expect(isDmrHotspot(v)).toBe(dmr);
    expect(hotspotChip(v)).toBe(chip);
  });
});

describe("liveBadge", () => {
  it.each<[string, number | null, boolean, string]>([
    ["DMR", 2, true, "TS2"],
    ["DMR", 1, true, "TS1"],
    ["DMR", null, true, "DMR"],
    ["YSF", null, true, "YSF"],
    ["YSF", null, false, "YSF"],
    ["DMR", 2, false, "DMR"],
    ["dstar", null, false, "DST"],
    ["", null, false, "RF"],
  ])("%j slot %s on a DMR hotspot %s -> %s", (mode, slot, dmr, badge) => {
    expect(liveBadge({ mode, slot }, dmr)).toBe(badge);
  });
});

describe("durationText", () => {
  it.each<[number | null, string]>([
    [12.8, "13s"],
    [4.5, "5s"],
    [4.49, "4s"],
    [0.4, "0s"],
    [null, "—"],
  ])("%s -> %s", (d, text) => expect(durationText(d)).toBe(text));
});

type H = { callsign: string; slot: number | null; fragment: boolean };
const h = (callsign: string, slot: number | null, fragment = false): H => ({ callsign, slot, fragment });
const names = (cells: { label: string; call: H | null }[]) => cells.map((c) => `${c.label}:${c.call?.callsign ?? "—"}`);

describe("recent calls", () => {
  const heard = [h("FRAG1", 2, true), h("S2NEW", 2), h("S2OLD", 2), h("S1", 1), h("S1OLD", 1)];

  it("picks last, previous and per-slot calls past fragments", () => {
    expect(lastCall(heard)?.callsign).toBe("S2NEW");
    expect(previousCall(heard)?.callsign).toBe("S2OLD");
    expect(lastCallOnSlot(heard, 1)?.callsign).toBe("S1");
    expect(lastCallOnSlot(heard, 2)?.callsign).toBe("S2NEW");
    expect(lastCall([h("F", 1, true)])).toBeNull();
    expect(previousCall([h("A", 1), h("F", 1, true)])).toBeNull();
  });

  it.each<[string, H[], { slot: number | null }[], boolean, string[]]>([
    ["DMR, nothing live", heard, [], true, ["TS1:S1", "TS2:S2NEW", "LAST:S2NEW"]],
    ["DMR, slot 2 live", heard, [{ slot: 2 }], true, ["TS1:S1", "LAST:S2NEW"]],
    ["DMR, slot 1 live", heard, [{ slot: 1 }], true, ["TS2:S2NEW", "LAST:S2NEW"]],
    ["DMR, both slots live", heard, [{ slot: 1 }, { slot: 2 }], true, ["LAST:S2NEW"]],
    ["YSF", [h("A", null), h("F", null, true), h("B", null)], [], false, ["PREV:B", "LAST:A"]],
    ["only fragments", [h("F1", null, true), h("F2", null, true)], [], false, ["PREV:—", "LAST:—"]],
    ["nothing heard, DMR", [], [], true, ["TS1:—", "TS2:—", "LAST:—"]],
  ])("%s", (_name, heardCalls, live, dmr, expected) => {
    expect(names(recentCells(heardCalls, live, dmr))).toEqual(expected);
  });

  it("lists at most 8 heard calls, fragments included", () => {
    const many = Array.from({ length: 50 }, (_, i) => h(`C${i}`, 2, i % 3 === 0));
    const rows = heardListRows(many);
    expect(rows).toHaveLength(8);
    expect(rows[0].callsign).toBe("C0");
    expect(rows[0].fragment).toBe(true);
  });
});
