import { describe, expect, it } from "vitest";
import { demoState } from "../demo";
import type { HotspotView, RadioView, UdpView } from "../types";
import { formatDialHz } from "./dial";
import { decodesPill, isCq, radioChipLabel, radioPill, shownRadio, systemLine } from "./status";

const base = demoState();
const radio = (over: Partial<RadioView> = {}): RadioView => ({ ...base.radios[0], ...over });
const hotspot = (over: Partial<HotspotView> = {}): HotspotView => ({ ...base.hotspots[0], ...over });

describe("formatDialHz", () => {
  it.each([
    [14074000, "14.074.000"],
    [7074000, "7.074.000"],
    [144800000, "144.800.000"],
    [14074500, "14.074.500"],
    [1840001, "1.840.001"],
    [475000, "0.475.000"],
    [10489550000, "10489.550.000"],
  ])("%i Hz reads %s", (hz, text) => {
    expect(formatDialHz(hz)).toBe(text);
  });
});

describe("radio pill", () => {
  it.each<[Partial<RadioView>, string, string]>([
    [{ link: "connecting", transmitting: true }, "dim", "Connecting"],
    [{ link: "offline", stale: true, transmitting: true }, "warn", "Offline"],
    [{ stale: true, transmitting: true }, "warn", "No data"],
    [{ transmitting: true }, "bad", "On air"],
    [{ freqHz: 14074000 }, "ok", "Receiving"],
    [{ freqHz: 0 }, "dim", "Waiting"],
    [{ freqHz: null }, "dim", "Waiting"],
  ])("%j gives %s %s", (over, tone, text) => {
    expect(radioPill(radio({ transmitting: false, stale: false, ...over }))).toEqual({ tone, text });
  });
});

describe("decodes pill", () => {
  const udp = (over: Partial<UdpView>): UdpView => ({ ...base.udp, ...over });
  it.each<[Partial<UdpView>, string | null]>([
    [{ configured: false, link: "offline" }, null],
    [{ link: "offline", stale: true }, "warn Offline"],
    [{ link: "connecting" }, "dim Connecting"],
    [{ stale: true, transmitting: true }, "warn No data"],
    [{ transmitting: true }, "bad Transmitting"],
    [{}, "ok Listening"],
  ])("%j gives %s", (over, want) => {
    const pill = decodesPill(udp(over));
    expect(pill === null ? null : `${pill.tone} ${pill.text}`).toBe(want);
  });
});

describe("which radio is shown alone", () => {
  const two = [radio({ id: "hf" }), radio({ id: "vhf" })];
  it.each([
    ["a stored id of one of two", two, "vhf", "vhf"],
    ["a stored id of a removed radio", two, "gone", null],
    ["both", two, "both", null],
    ["the only radio whatever the choice", [radio({ id: "hf" })], "both", "hf"],
    ["no radio", [], "hf", null],
  ])("%s", (_what, radios, choice, shown) => {
    expect(shownRadio(radios, choice)?.id ?? null).toBe(shown);
  });

  it.each([
    ["OmniRig rig 1", "Rig 1"],
    ["omnirig RIG 2", "Rig 2"],
    ["UDP port 2237", "UDP port 2237"],
    ["My OmniRig rig 1", "My OmniRig rig 1"],
  ])("chip of %s reads %s", (source, label) => {
    expect(radioChipLabel(source)).toBe(label);
  });
});

describe("systems line", () => {
  it("a YSF hotspot shows its room", () => {
    const line = systemLine(hotspot({ mode: "System Fusion", room: "UK-Wide-Link", live: [], heard: [], state: "idle" }));
    expect(line).toEqual({ kind: "YSF", text: "UK-Wide-Link", caller: null, pill: { tone: "ok", text: "Quiet" } });
  });

  it("a DMR call whose target has no name shows the network and the target", () => {
    const live = [{ ...base.hotspots[0].live[0], target: "TG 91", targetName: null, callsign: "G4ABC" }];
    const line = systemLine(hotspot({ live, state: "onAir" }));
    expect(line).toEqual({ kind: "DMR", text: "BrandMeister · TG 91", caller: "G4ABC", pill: { tone: "bad", text: "On air" } });
  });

  it("the first live call's mode decides the kind before the hotspot's", () => {
    const live = [{ ...base.hotspots[0].live[0], mode: "YSF" }];
    expect(systemLine(hotspot({ live, mode: "DMR", room: null })).kind).toBe("YSF");
    const heard = [{ ...base.hotspots[0].heard[0], mode: "YSF" }];
    expect(systemLine(hotspot({ live: [], heard, mode: "DMR" })).kind).toBe("YSF");
    expect(systemLine(hotspot({ live: [], heard: [], mode: null, network: null })).text).toBe("");
  });

  it.each<[Partial<HotspotView>, string]>([
    [{ link: "offline", state: "onAir" }, "warn Offline"],
    [{ link: "connecting", state: "connecting" }, "warn Connecting"],
    [{ link: "bogus" as never }, "warn Connecting"],
    [{ state: "networkDown" }, "bad Network down"],
  ])("%j gives the pill %s", (over, want) => {
    const p = systemLine(hotspot(over)).pill;
    expect(`${p.tone} ${p.text}`).toBe(want);
  });
});

describe("CQ calls", () => {
  it.each([
    ["CQ VK2DEMO QF56", true],
    ["cq vk2demo qf56", true],
    ["CQ DX JA1YXP PM95", true],
    ["DL1TEST ON4DEMO RR73", false],
    ["QRZ G4ABC", false],
  ])("%s → %s", (message, cq) => {
    expect(isCq(message)).toBe(cq);
  });
});
