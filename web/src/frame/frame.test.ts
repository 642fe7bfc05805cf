import { describe, expect, test } from "vitest";
import { demoState } from "../demo";
import type { HotspotView } from "../types";
import { localClockText, utcClockText } from "./clocks";
import { hotspotCounts } from "./status";
import { parseTheme } from "./theme";

describe("parseTheme", () => {
  test.each([
    ["dark", "dark"],
    ["light", "light"],
    ["neon", "neon"],
    ["Light", "dark"],
    ["NEON", "dark"],
    [" light", "dark"],
    ["", "dark"],
    [null, "dark"],
    ["solarized", "dark"],
  ])("%j gives %s", (stored, theme) => {
    expect(parseTheme(stored)).toBe(theme);
  });
});

describe("status bar figures", () => {
  const base = demoState().hotspots[1];
  const hs = (link: HotspotView["link"], live = 0): HotspotView => ({
    ...base,
    link,
    live: Array.from({ length: live }, () => demoState().hotspots[0].live[0]),
  });
  test("no hotspots: 0 of 0 in the warn tone", () => {
    expect(hotspotCounts([])).toEqual({ online: 0, total: 0, onAir: 0, tone: "warn" });
  });
  test("all online: the ok tone; one not online: warn", () => {
    expect(hotspotCounts([hs("online"), hs("online"), hs("online")]).tone).toBe("ok");
    expect(hotspotCounts([hs("online"), hs("connecting"), hs("online")])).toMatchObject({ online: 2, total: 3, tone: "warn" });
  });
  test("live calls are summed over all hotspots", () => {
    expect(hotspotCounts([hs("online", 1), hs("offline", 1), hs("online")]).onAir).toBe(2);
  });
});

test("clock texts have two digits each", () => {
  const d = new Date(Date.UTC(2026, 0, 2, 3, 4, 5));
  expect(utcClockText(d)).toBe("03:04:05");
  expect(localClockText(new Date(2026, 0, 2, 9, 8, 7))).toBe("09:08:07");
});
