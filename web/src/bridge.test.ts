import { afterEach, describe, expect, test } from "vitest";
import { pageApi } from "./api";
import { errorText, insideShell, invokeCommand, listenEvent, type BridgeEvent, type HarnwickBridge } from "./bridge";

type Handler = (e: BridgeEvent) => void;

function installFakeBridge() {
  const calls: [string, Record<string, unknown>][] = [];
  const listeners = new Map<number, { event: string; handler: Handler }>();
  const dropped: [string, number][] = [];
  let next = 7;
  const bridge: HarnwickBridge = {
    invoke: (name, args) => {
      calls.push([name, args]);
      return name === "fail" ? Promise.reject("That hotspot is not in the list any more.") : Promise.resolve({ name });
    },
    listen: (event, handler) => {
      listeners.set(next, { event, handler });
      return Promise.resolve(next++);
    },
    unlisten: (event, id) => {
      dropped.push([event, id]);
      listeners.delete(id);
      return Promise.resolve();
    },
  };
  (globalThis as { window?: unknown }).window = { __harnwick: bridge };
  const emit = (event: string, payload: unknown) => {
    for (const [id, l] of listeners) if (l.event === event) l.handler({ event, id, payload });
  };
  return { calls, dropped, listeners, emit };
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("the command bridge", () => {
  test("insideShell follows the bridge object's presence", () => {
    expect(insideShell()).toBe(false);
    installFakeBridge();
    expect(insideShell()).toBe(true);
  });

  test("without a bridge a command fails instead of throwing", async () => {
    await expect(invokeCommand("get_state")).rejects.toBeTypeOf("string");
  });

  test("a command's error text reaches the caller unchanged", async () => {
    installFakeBridge();
    const err = await invokeCommand("fail").catch((e) => e);
    expect(errorText(err)).toBe("That hotspot is not in the list any more.");
    expect(errorText(new Error("boom"))).toBe("boom");
  });

  test("unlisten takes the handler off at once, then drops the shell's listener by its number", async () => {
    const fake = installFakeBridge();
    const seen: unknown[] = [];
    const unlisten = await listenEvent("udp-update", (e) => seen.push(e.payload));
    fake.emit("udp-update", 1);
    const pending = unlisten();
    fake.emit("udp-update", 2); // delivered by the shell before it dropped the listener
    await pending;
    expect(seen).toEqual([1]);
    expect(fake.dropped).toEqual([["udp-update", 7]]);
  });
});

describe("pageApi", () => {
  test.each([
    ["getState", () => pageApi.getState(), "get_state", {}],
    ["setDemo", () => pageApi.setDemo(false), "set_demo", { demo: false }],
    ["retryNow", () => pageApi.retryNow(), "retry_now", {}],
    ["removeHotspot", () => pageApi.removeHotspot("dmr"), "remove_hotspot", { id: "dmr" }],
    ["installKey", () => pageApi.installKey("dmr", " pw "), "install_key", { id: "dmr", password: " pw " }],
    ["removeRadio", () => pageApi.removeRadio("hf"), "remove_radio", { id: "hf" }],
    ["qrzLookup", () => pageApi.qrzLookup("G4ABC"), "qrz_lookup", { call: "G4ABC" }],
    ["saveQrz", () => pageApi.saveQrz("me", "pw"), "save_qrz", { username: "me", password: "pw" }],
    ["saveUdp", () => pageApi.saveUdp(null, 2237), "save_udp", { host: null, port: 2237 }],
    [
      "saveMeshcore",
      () => pageApi.saveMeshcore("192.168.1.60", null, false),
      "save_meshcore",
      { host: "192.168.1.60", port: null, readMessages: false },
    ],
    ["saveFtm400", () => pageApi.saveFtm400("COM3", null), "save_ftm400", { port: "COM3", baud: null }],
    ["pingHosts", () => pageApi.pingHosts(["1.1.1.1"]), "ping_hosts", { hosts: ["1.1.1.1"] }],
    ["listSerialPorts", () => pageApi.listSerialPorts(), "list_serial_ports", {}],
    ["saveCallsign", () => pageApi.saveCallsign("g4abc"), "save_callsign", { call: "g4abc" }],
    ["setupKey", () => pageApi.setupKey(), "setup_key", {}],
  ] as const)("%s sends %s with its keys", async (_, call, name, args) => {
    const fake = installFakeBridge();
    await call();
    expect(fake.calls).toEqual([[name, args]]);
  });

  test("the records go under their keys", async () => {
    const fake = installFakeBridge();
    const hotspot = { id: "", name: "Pi", host: "pi.local", user: "pi-star", port: null, enabled: true };
    const radio = { id: "", name: "Rig", source: { kind: "omnirig" as const, rig: 1 }, enabled: true };
    await pageApi.saveHotspot(hotspot);
    await pageApi.saveRadio(radio);
    expect(fake.calls).toEqual([
      ["save_hotspot", { hotspot }],
      ["save_radio", { radio }],
    ]);
  });

  test("the event methods hand their handler only the payload, under the five names", async () => {
    const fake = installFakeBridge();
    const got: [string, unknown][] = [];
    await pageApi.onUpdate((v) => got.push(["hs", v]));
    await pageApi.onRadioUpdate((v) => got.push(["radio", v]));
    await pageApi.onUdpUpdate((v) => got.push(["udp", v]));
    await pageApi.onMeshUpdate((v) => got.push(["mesh", v]));
    await pageApi.onFtmUpdate((v) => got.push(["ftm", v]));
    expect([...fake.listeners.values()].map((l) => l.event)).toEqual([
      "hotspot-update",
      "radio-update",
      "udp-update",
      "mesh-update",
      "ftm-update",
    ]);
    for (const event of ["hotspot-update", "radio-update", "udp-update", "mesh-update", "ftm-update"]) fake.emit(event, event);
    expect(got).toEqual([
      ["hs", "hotspot-update"],
      ["radio", "radio-update"],
      ["udp", "udp-update"],
      ["mesh", "mesh-update"],
      ["ftm", "ftm-update"],
    ]);
  });
});
