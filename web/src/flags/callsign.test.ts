import { describe, expect, it } from "vitest";
import { countryOfCallsign, decodeCaller, isCallsignPart, normaliseCallsign } from "./callsign";

describe("isCallsignPart", () => {
  it.each([
    ["G4DEMO", true],
    ["K1A", true],
    ["ABCDEFGHI1", true], // 10 characters
    ["ABCDEFGHIJ1", false], // 11 characters
    ["G4", false],
    ["QRP", false], // no digit
    ["12345", false], // no letter
    ["G4-DEMO", false],
    ["g4demo", false], // capitals only
    ["", false],
  ])("%s -> %s", (text, ok) => {
    expect(isCallsignPart(text)).toBe(ok);
  });
});

describe("normaliseCallsign", () => {
  it.each<[string, string | null]>([
    ["gm7demo-9", "GM7DEMO"],
    ["M7TEST-400-", "M7TEST"],
    ["EA8/G4DEMO/P", "G4DEMO"],
    ["EA8/G4DEMO", "G4DEMO"],
    ["G4DEMO/EA8", "G4DEMO"],
    ["ON4DEMO/EA3DEMO", "ON4DEMO"],
    ["G4DEMO-7-3", null],
    ["  g4demo  ", "G4DEMO"],
    ["G4DEMO-", "G4DEMO"],
    ["G4DEMO--", "G4DEMO"],
    ["G4DEMO-7--", "G4DEMO"],
    ["/P", null],
    ["QRP", null],
    ["12345", null],
    ["ABCDEFGHIJ1", null],
    ["", null],
    ["   ", null],
    ["G4DEMO-ABC", null],
  ])("%j -> %s", (text, call) => {
    expect(normaliseCallsign(text)).toBe(call);
  });

  it("treats a missing text as no callsign", () => {
    expect(normaliseCallsign(null)).toBeNull();
    expect(normaliseCallsign(undefined)).toBeNull();
  });
});

describe("countryOfCallsign", () => {
  it.each<[string, string | null]>([
    ["VP2EDEMO", "AI"],
    ["VP2DEMO", "GB"],
    ["KP4DEMO", "PR"],
    ["K4DEMO", "US"],
    ["GD4DEMO", "IM"],
    ["GM0DEMO", "GB"],
    ["2E0DEMO", "GB"],
    ["3DA0DEMO", "SZ"],
    ["3D2DEMO", "FJ"],
    [" g4demo ", "GB"],
    ["G4DEMO-", "GB"],
    ["G4DEMO--", "GB"],
    ["EA8/G4DEMO", "GB"],
    ["G4DEMO/EA8", "GB"],
    ["ON4DEMO/EA3DEMO", "BE"],
    ["XP1DEMO", "GL"],
    ["JW5DEMO", "SJ"],
    ["JX7DEMO", "SJ"],
    ["OX3DEMO", "GL"],
    ["OY1DEMO", "FO"],
    ["OZ1DEMO", "DK"],
    ["3Y0DEMO", "BV"],
    ["VK9DEMO", "AU"],
    ["VK2DEMO", "AU"],
    ["4U1DEMO", null], // nothing covers 4U or 4
    ["QRP", null],
    ["Q1DEMO", null],
    ["12345", null],
    ["BY1DEMO", "CN"], // through B: BY is in no row
    ["BM2DEMO", "TW"],
    ["DL1TEST", "DE"],
    ["gm7demo-9", "GB"],
  ])("%j -> %s", (text, code) => {
    expect(countryOfCallsign(text)).toBe(code);
  });
});

describe("decodeCaller", () => {
  it.each<[string, string | null]>([
    ["CQ VK2DEMO QF56", "VK2DEMO"],
    ["cq vk2demo qf56", "VK2DEMO"],
    ["CQ DX VK2DEMO QF56", "VK2DEMO"],
    ["CQ POTA G4DEMO IO91", "G4DEMO"],
    ["QRZ G4DEMO", "G4DEMO"],
    ["DE G4DEMO", "G4DEMO"],
    ["DL1TEST ON4DEMO RR73", "ON4DEMO"],
    ["EA3DEMO GM9DEMO IO85", "GM9DEMO"],
    ["DL1TEST <ON4DEMO> -12", "ON4DEMO"],
    ["CQ <VK2DEMO> QF56", "VK2DEMO"],
    ["CQ IO83", null], // a grid square is not a caller after CQ
    ["G4DEMO IO83 -05", "IO83"], // the second word may be a grid square
    ["CQ DX", null],
    ["CQ <...>", null],
    ["CQ", null],
    ["G4DEMO", null],
    ["", null],
    ["   ", null],
    ["  DL1TEST\t ON4DEMO   RR73 ", "ON4DEMO"],
    ["DL1TEST RR73", "RR73"], // RR73 has the shape of a callsign
    ["DL1TEST 73", null],
  ])("%j -> %s", (message, caller) => {
    expect(decodeCaller(message)).toBe(caller);
  });
});
