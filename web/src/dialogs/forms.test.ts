import { describe, expect, test } from "vitest";
import {
  HOTSPOT_PORT_ERROR,
  RADIO_PORT_ERROR,
  digitsOnly,
  hotspotRecord,
  ipv4Chars,
  isIpv4,
  isMeshHost,
  noSpaces,
  portInRange,
  qrzSaveMessage,
  radioFields,
  radioRecord,
  readHotspotPort,
  serialChipText,
} from "./forms";

describe("hotspot port and record", () => {
  test.each([
    ["", { port: null }],
    ["   ", { port: null }],
    [" 2222 ", { port: 2222 }],
    ["1", { port: 1 }],
    ["65535", { port: 65535 }],
    ["0", { error: HOTSPOT_PORT_ERROR }],
    ["70000", { error: HOTSPOT_PORT_ERROR }],
    ["22.5", { error: HOTSPOT_PORT_ERROR }],
    ["0x16", { error: HOTSPOT_PORT_ERROR }],
    ["-22", { error: HOTSPOT_PORT_ERROR }],
    ["22a", { error: HOTSPOT_PORT_ERROR }],
  ])("%j reads as %j", (text, expected) => {
    expect(readHotspotPort(text)).toEqual(expected);
  });

  test("texts are trimmed; id and enabled stay as stored", () => {
    const stored = { id: "dmr", name: "old", host: "h", user: "u", port: 22, enabled: false };
    expect(hotspotRecord(stored, { name: "  Pi DMR ", host: " 10.0.0.2\t", user: " pi-star " }, null)).toEqual({
      id: "dmr",
      name: "Pi DMR",
      host: "10.0.0.2",
      user: "pi-star",
      port: null,
      enabled: false,
    });
  });
});

describe("radio fields and record", () => {
  test("a new radio starts on the given reader with rig 1 and port 2237 in reserve", () => {
    expect(radioFields(null, "omnirig")).toEqual({ name: "", kind: "omnirig", rig: 1, port: "2237" });
    expect(radioFields(null, "udp")).toEqual({ name: "", kind: "udp", rig: 1, port: "2237" });
  });

  test("a stored UDP radio switched to OmniRig saves rig 1, enabled, with its id", () => {
    const stored = { id: "ft710", name: "FT-710", source: { kind: "udp" as const, port: 2240 }, enabled: false };
    const f = radioFields(stored, "omnirig");
    expect(f).toEqual({ name: "FT-710", kind: "udp", rig: 1, port: "2240" });
    expect(radioRecord(stored, { ...f, name: " FT-710 ", kind: "omnirig" })).toEqual({
      radio: { id: "ft710", name: "FT-710", source: { kind: "omnirig", rig: 1 }, enabled: true },
    });
  });

  test.each([
    ["80", { error: RADIO_PORT_ERROR }],
    ["", { error: RADIO_PORT_ERROR }],
    ["65536", { error: RADIO_PORT_ERROR }],
    ["1024", { radio: { id: "", name: "R", source: { kind: "udp", port: 1024 }, enabled: true } }],
  ])("UDP port %j gives %j", (port, expected) => {
    expect(radioRecord(null, { name: "R", kind: "udp", rig: 2, port })).toEqual(expected);
  });
});

describe("address and port checks", () => {
  test.each([
    ["127.0.0.1", true],
    [" 224.0.0.1 ", true],
    ["255.255.255.255", true],
    ["199.09.0.0", true],
    ["224.0.0", false],
    ["256.1.1.1", false],
    ["1.2.3.4.5", false],
    ["300.1.1.1", false],
    ["099.1.1.1", false],
    ["", false],
  ])("IPv4 %j is %s", (text, ok) => {
    expect(isIpv4(text)).toBe(ok);
  });

  test.each([
    ["192.168.1.60", true],
    ["companion", true],
    ["a", true],
    ["-radio", false],
    ["radio-", false],
    ["my radio", false],
    ["rädio", false],
    ["", false],
  ])("MeshCore host %j is %s", (text, ok) => {
    expect(isMeshHost(text)).toBe(ok);
  });

  test("ports: empty reads as 0, the range is inclusive", () => {
    expect(portInRange("", 1024, 65535)).toBe(false);
    expect(portInRange("", 0, 10)).toBe(true);
    expect(portInRange("1023", 1024, 65535)).toBe(false);
    expect(portInRange("1024", 1024, 65535)).toBe(true);
    expect(portInRange("65536", 1, 65535)).toBe(false);
  });

  test("typing filters", () => {
    expect(digitsOnly("5a0x0 0")).toBe("5000");
    expect(ipv4Chars("192.16a8.1 .1")).toBe("192.168.1.1");
    expect(noSpaces(" COM 3\t")).toBe("COM3");
  });

  test("a port chip shows its description only when there is one", () => {
    expect(serialChipText("/dev/ttyUSB0", "FTDI")).toBe("/dev/ttyUSB0 · FTDI");
    expect(serialChipText("/dev/ttyS0", "")).toBe("/dev/ttyS0");
  });
});

describe("QRZ save message", () => {
  test.each([
    [{ status: "ok", info: {} as never, note: null }, { tone: "ok", text: "Saved. QRZ accepted the login." }],
    [{ status: "notConfigured" }, { tone: "ok", text: "QRZ login removed." }],
    [{ status: "badLogin", message: "Username/password incorrect" }, { tone: "bad", text: "Saved, but QRZ says: Username/password incorrect" }],
    [{ status: "error", message: "timed out" }, { tone: "bad", text: "Saved, but could not reach QRZ: timed out" }],
    [
      { status: "error", message: "Could not reach QRZ: Could not resolve host: xmldata.qrz.com" },
      { tone: "bad", text: "Saved, but could not reach QRZ: Could not resolve host: xmldata.qrz.com" },
    ],
    [{ status: "error", message: "Could not reach QRZ." }, { tone: "bad", text: "Saved, but could not reach QRZ." }],
    [{ status: "error", message: "QRZ answered HTTP 503" }, { tone: "bad", text: "Saved, but could not reach QRZ: QRZ answered HTTP 503" }],
    [{ status: "skip" }, null],
    [{ status: "notFound" }, null],
  ] as const)("%j", (answer, expected) => {
    expect(qrzSaveMessage(answer as never)).toEqual(expected);
  });
});
