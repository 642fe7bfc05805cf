import { describe, expect, it } from "vitest";
import { buildPrefixMap, expandPrefixRow, prefixMap, prefixTable } from "./prefixTable";
import { flagSvg } from "./flagImages";

describe("prefix table", () => {
  it("has 344 rows that expand to 725 prefixes", () => {
    expect(prefixTable.length).toBe(344);
    expect(prefixMap.size).toBe(725);
  });

  it("expands ranges by character code, including digit ranges", () => {
    expect(expandPrefixRow("AA-AL")).toEqual(["AA", "AB", "AC", "AD", "AE", "AF", "AG", "AH", "AI", "AJ", "AK", "AL"]);
    expect(expandPrefixRow("D7-D9")).toEqual(["D7", "D8", "D9"]);
    expect(expandPrefixRow("3DA")).toEqual(["3DA"]);
    expect(expandPrefixRow("VP2E")).toEqual(["VP2E"]);
  });

  it("lets a later row replace an earlier code", () => {
    const map = buildPrefixMap([
      ["JW-JX", "NO"],
      ["JW", "SJ"],
    ]);
    expect(map.get("JW")).toBe("SJ");
    expect(map.get("JX")).toBe("NO");
  });

  it("keeps the territory overrides over the blocks they sit in", () => {
    const overrides: Array<[string, string]> = [
      ["JW", "SJ"],
      ["JX", "SJ"],
      ["OX", "GL"],
      ["OY", "FO"],
      ["XP", "GL"],
      ["3Y", "BV"],
    ];
    for (const [prefix, code] of overrides) expect(prefixMap.get(prefix), prefix).toBe(code);
    // Neighbours of the overridden prefixes keep their block's code.
    expect(prefixMap.get("JV")).toBe("MN");
    expect(prefixMap.get("OW")).toBe("DK");
    expect(prefixMap.get("OZ")).toBe("DK");
    expect(prefixMap.get("XO")).toBe("CA");
    expect(prefixMap.get("3X")).toBe("GN");
    expect(prefixMap.get("C5")).toBe("GM");
  });

  it("finds exactly six prefixes set twice with different codes", () => {
    const seen = new Map<string, string>();
    const changed = new Set<string>();
    for (const [row, code] of prefixTable) {
      for (const prefix of expandPrefixRow(row)) {
        const before = seen.get(prefix);
        if (before !== undefined && before !== code) changed.add(prefix);
        seen.set(prefix, code);
      }
    }
    expect([...changed].sort()).toEqual(["3Y", "JW", "JX", "OX", "OY", "XP"]);
  });

  it("has well-formed rows", () => {
    for (const [row, code] of prefixTable) {
      expect(code, row).toMatch(/^[A-Z]{2}$/);
      const ends = row.split("-");
      for (const end of ends) expect(end, row).toMatch(/^[A-Z0-9]{1,4}$/);
      if (ends.length === 2) {
        expect(ends[0].length, row).toBe(ends[1].length);
        expect(ends[0].slice(0, -1), row).toBe(ends[1].slice(0, -1));
        expect(ends[0] < ends[1], row).toBe(true);
      }
    }
  });

  it("has a flag image for every country the map yields", () => {
    for (const code of new Set(prefixMap.values())) expect(flagSvg(code), code).toMatch(/^<svg[\s>]/);
  });
});
