import { describe, expect, it } from "vitest";
import { batteryText, formatAge, nodeKindCode, radioSettings } from "./format";

describe("formatAge", () => {
  it.each<[number | null, string]>([
    [0, "0s"],
    [89, "89s"],
    [90, "2m"],
    [150, "3m"],
    [5399, "90m"],
    [5400, "2h"],
    [172799, "48h"],
    [172800, "2d"],
    [null, "—"],
  ])("%j reads %s", (s, text) => {
    expect(formatAge(s)).toBe(text);
  });
});

describe("MeshCore texts", () => {
  it.each([
    ["companion", "USR"],
    ["repeater", "RPT"],
    ["room", "ROOM"],
    ["sensor", "SEN"],
    ["node", "—"],
    ["toString", ""],
    ["gateway", ""],
  ])("kind %s reads %j", (kind, code) => {
    expect(nodeKindCode(kind)).toBe(code);
  });

  it("writes the radio settings and the battery", () => {
    expect(radioSettings(869.618, 8, 62.5)).toBe("869.618 · SF8 · 62.5k");
    expect(radioSettings(869.5, 11, 250)).toBe("869.500 · SF11 · 250k");
    expect(radioSettings(null, 8, 62.5)).toBe("—");
    expect(radioSettings(0, 8, 62.5)).toBe("—");
    expect(batteryText(4070)).toBe("4.07 V");
    expect(batteryText(0)).toBe("—");
    expect(batteryText(null)).toBe("—");
  });
});
