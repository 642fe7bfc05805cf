import { describe, expect, it } from "vitest";
import { fitRecentCell, type RecentCellFit } from "./recentFit";
import { chipTooltip } from "./HotspotCard";

// A cell's parts as the page measures them: label 22, flag 19, callsign 76, time 34 px, 8 px
// gaps, 12 px side padding on one line and 8 px with the label above.
const parts = { label: 22, flag: 19, callsign: 76, time: 34 };
const fit = (time: boolean, flag: boolean, stacked: boolean): RecentCellFit => ({ time, flag, stacked });

describe("fitRecentCell", () => {
  it.each<[string, number, Partial<typeof parts>, RecentCellFit]>([
    ["everything on one line", 24 + 22 + 19 + 76 + 34 + 24, {}, fit(true, true, false)],
    ["one pixel short: the time gives way first", 24 + 22 + 19 + 76 + 34 + 23, {}, fit(false, true, false)],
    ["then the flag", 24 + 22 + 19 + 76 + 16 - 1, {}, fit(false, false, false)],
    ["the bare callsign beside its label", 24 + 22 + 76 + 8, {}, fit(false, false, false)],
    ["then the label goes above, the call keeps what fits", 24 + 22 + 76 + 7, {}, fit(false, true, true)],
    ["a wide label above the call leaves room for all of it", 16 + 19 + 76 + 34 + 16, { label: 90 }, fit(true, true, true)],
    ["the narrowest cell still shows the callsign whole", 16 + 76, {}, fit(false, false, true)],
    ["a callsign wider than any cell is cut", 16 + 75, {}, fit(false, false, true)],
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
