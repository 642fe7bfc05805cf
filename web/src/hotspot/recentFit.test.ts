import { describe, expect, it } from "vitest";
import { fitRecentCell, type RecentCellFit } from "./recentFit";
import { chipTooltip } from "./HotspotCard";

// A cell's parts as the page measures them: label 22, flag 19, callsign 76, time 34 px, 8 px
// gaps, 12 px side padding on one line and 4 px with the label above.
const parts = { label: 22, flag: 19, callsign: 76, time: 34 };
const fit = (time: boolean, flag: boolean, stacked: boolean, scale = 1): RecentCellFit => ({ time, flag, stacked, scale });

describe("fitRecentCell", () => {
  it.each<[string, number, Partial<typeof parts>, RecentCellFit]>([
    ["everything on one line", 24 + 22 + 19 + 76 + 34 + 24, {}, fit(true, true, false)],
    ["one pixel short: the time gives way first", 24 + 22 + 19 + 76 + 34 + 23, {}, fit(false, true, false)],
    ["then the flag", 24 + 22 + 19 + 76 + 16 - 1, {}, fit(false, false, false)],
    ["the bare callsign beside its label", 24 + 22 + 76 + 8, {}, fit(false, false, false)],
    ["then the label goes above, the call keeps what fits", 24 + 22 + 76 + 7, {}, fit(false, true, true)],
    ["a wide label above the call leaves room for all of it", 8 + 19 + 76 + 34 + 16, { label: 90 }, fit(true, true, true)],
    ["the narrowest cell still shows the callsign whole at its size", 8 + 76, {}, fit(false, false, true)],
    // Seven of the widest letters in the narrowest card's three-cell row.
    ["a callsign 3 px too wide is drawn smaller", 107, { callsign: 102 }, fit(false, false, true, 0.96)],
    ["a little short of room: a step smaller, never larger than fits", 8 + 75, {}, fit(false, false, true, 0.98)],
    ["far too wide: the least size, and cut", 8 + 40, {}, fit(false, false, true, 0.8)],
    ["no flag: no gap is kept for it", 24 + 22 + 76 + 34 + 16, { flag: 0 }, fit(true, true, false)],
  ])("%s", (_, cell, over, want) => {
    expect(fitRecentCell({ cell, ...parts, ...over })).toEqual(want);
  });

  it("an empty cell (no call) keeps its label on one line", () => {
    expect(fitRecentCell({ cell: 60, label: 22, flag: 0, callsign: 0, time: 0 })).toEqual(fit(true, true, false));
  });
});

describe("chipTooltip", () => {
  it.each<[string, string | null, string]>([
    ["BrandMeister", null, "BrandMeister"],
    ["BrandMeister", "", "BrandMeister"],
    ["UK-Wide-Link", "UK-Wide-Link (YSF 12345)", "UK-Wide-Link (YSF 12345)"],
    ["BrandMeister", "BM_United_Kingdom_2341", "BrandMeister · BM_United_Kingdom_2341"],
  ])("%s with detail %s", (chip, detail, want) => {
    expect(chipTooltip(chip, detail)).toBe(want);
  });
});
