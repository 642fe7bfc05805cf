import { expect, test } from "vitest";
import { demoKeySetup, demoState } from "./demo";

test("the sample decodes run newest first from 19:59:45 back to 19:58:00", () => {
  const d = demoState().udp.decodes;
  expect(d.map((e) => e.seq)).toEqual([8, 7, 6, 5, 4, 3, 2, 1]);
  expect(d[0].time).toBe("19:59:45");
  expect(d[3].time).toBe("19:59:00");
  expect(d[7].time).toBe("19:58:00");
  expect(d.map((e) => e.snr)).toEqual([-11, -8, -15, -19, -5, -21, -2, -17]);
  expect(d.every((e) => e.df === 800 + 130 * e.seq && e.dt === 0.2 && e.mode === "~")).toBe(true);
  expect(d.filter((e) => e.message.startsWith("CQ ")).length).toBe(5);
});

test("the sample heard calls carry their sequence-made times and own values", () => {
  const [dmr, ysf] = demoState().hotspots;
  expect(dmr.heard.map((h) => [h.seq, h.time, h.slot, h.durationS])).toEqual([
    [1, "20:39:12", 2, 12.8],
    [2, "20:38:12", 2, 6],
    [3, "20:37:12", 1, 7],
    [4, "20:36:12", 2, 0.4],
  ]);
  expect(dmr.heard[1]).toMatchObject({ origin: "rf", lossPct: null, rssiDbm: [-47, -47, -47] });
  expect(dmr.heard[3]).toMatchObject({ fragment: true, lossPct: 62, berPct: 3.1 });
  expect(ysf.heard[1]).toMatchObject({ callsign: "M7TEST", rawCallsign: "M7TEST-400-", lossPct: 2, slot: null });
  expect(ysf.heard.every((h) => h.via !== null)).toBe(true);
});

test("every sample view is marked demo", () => {
  const s = demoState();
  const views = [...s.hotspots, ...s.radios, s.udp, s.meshcore, s.ftm400];
  expect(views.every((v) => v.demo)).toBe(true);
  expect(s.demo).toBe(true);
  // A fresh copy each time: the page may change its own.
  expect(demoState()).not.toBe(s);
});

test("the sample port and key path are a Linux desktop's", () => {
  const s = demoState();
  expect(s.ftm400.port).toBe("/dev/ttyUSB0");
  expect(s.keyPath).toBe("/home/you/.ssh/zav_harnwick");
});

test("the sample key information holds the five Pi lines and the test command for dmr", () => {
  const k = demoKeySetup();
  expect(k.piCommands.split("\n")).toHaveLength(5);
  expect(k.piCommands.split("\n")[2]).toBe(`echo '${k.key.publicKey}' >> ~/.ssh/authorized_keys`);
  expect(k.key.publicPath).toBe(`${k.key.privatePath}.pub`);
  expect(k.testCommands).toEqual(['ssh -i "/home/you/.ssh/zav_harnwick" pi-star@192.168.1.102 echo connected']);
});
