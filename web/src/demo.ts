// What the page shows in a plain browser, where there is no back end: a fixed sample state
// (every view marked demo), sample key information and a sample update notice.

import type {
  AprsEntry,
  DecodeEntry,
  HeardCall,
  HotspotView,
  KeySetupInfo,
  MeshMessage,
  MeshNode,
  RadioView,
  StateView,
  UpdateInfo,
} from "./types";
import { platformWords } from "./platformWords";

const KEY_PATH = platformWords.sampleKeyPath;
const SAMPLE_CALLER = "KD0KAN";
const YSF_GATEWAY = "GB7YW";

function heard(n: number, callsign: string, target: string, mode: "DMR" | "YSF", own: Partial<HeardCall>): HeardCall {
  return {
    seq: n,
    time: `20:${String(40 - n).padStart(2, "0")}:12`,
    callsign,
    rawCallsign: callsign,
    target,
    mode,
    origin: "network",
    slot: mode === "DMR" ? 2 : null,
    via: mode === "YSF" ? YSF_GATEWAY : null,
    durationS: 4 + n,
    lossPct: 0,
    berPct: 0,
    rssiDbm: null,
    fragment: false,
    lost: false,
    unresolvedId: false,
    targetName: null,
    ...own,
  };
}

function hotspotBase(id: string, name: string, host: string, mode: string): HotspotView {
  return {
    id,
    name,
    host,
    link: "online",
    linkDetail: null,
    authFailed: false,
    state: "idle",
    mode,
    piTime: "20:41:07",
    live: [],
    netDown: null,
    heard: [],
    unrecognised: 0,
    lastUnrecognised: [],
    network: null,
    networkDetail: null,
    room: null,
    dmrAddress: null,
    health: null,
    rxHz: null,
    txHz: null,
    demo: true,
  };
}

function radio(id: string, name: string, source: string, freqHz: number, mode: string, band: string, transmitting: boolean, freqBHz: number, split: boolean): RadioView {
  return {
    id,
    name,
    source,
    link: "online",
    linkDetail: null,
    freqHz,
    mode,
    band,
    transmitting,
    rigStatus: "On-line",
    rigType: name,
    freqAHz: freqHz,
    freqBHz,
    rxVfo: "A",
    txVfo: split ? "B" : "A",
    split,
    stale: false,
    demo: true,
  };
}

const DECODE_MESSAGES = [
  "CQ EA7JXZ IM76", // 8
  "W1AW DL2ABC -09", // 7
  "CQ DX JA1YXP PM95", // 6
  "CQ VK3DEM QF22", // 5
  "G4ABC ON4XYZ RR73", // 4
  "CQ POTA K4SWL EM96", // 3
  "F5ABC SP9XYZ KO00", // 2
  "CQ OH2BH KP20", // 1
];
const DECODE_SNR = [-11, -8, -15, -19, -5, -21, -2, -17];

function decodes(): DecodeEntry[] {
  const out: DecodeEntry[] = [];
  for (let i = 0; i < 8; i++) {
    const seq = 8 - i;
    const secondsBack = i * 15; // from 19:59:45
    const total = 19 * 3600 + 59 * 60 + 45 - secondsBack;
    const mm = Math.floor((total % 3600) / 60);
    const ss = total % 60;
    out.push({
      seq,
      time: `19:${String(mm).padStart(2, "0")}:${String(ss).padStart(2, "0")}`,
      snr: DECODE_SNR[i],
      dt: 0.2,
      df: 800 + 130 * seq,
      mode: "~",
      message: DECODE_MESSAGES[i],
    });
  }
  return out;
}

const MESH_NODES: MeshNode[] = [
  { name: "Feorin T114", kind: "companion", heardAgoS: 40 },
  { name: "Bennachie RPT", kind: "repeater", heardAgoS: 120 },
  { name: "Dunecht Mast", kind: "repeater", heardAgoS: 600 },
  { name: "Orv M7QZX", kind: "companion", heardAgoS: 900 },
  { name: "Kintore Room", kind: "room", heardAgoS: 3000 },
  { name: "Tarland Hill", kind: "repeater", heardAgoS: 5400 },
  { name: "Echt Weather", kind: "sensor", heardAgoS: 7200 },
];

const MESH_MESSAGES: MeshMessage[] = [
  { seq: 3, time: "22:41", from: "Bennachie RPT", direct: true, text: "Bennachie RPT up 12d, batt 4.1V, 23 nbrs", snrDb: -2.5 },
  { seq: 2, time: "22:20", from: "Channel 0", direct: false, text: "Feorin T114: check in from the garden", snrDb: 6 },
  { seq: 1, time: "21:58", from: "Orv M7QZX", direct: true, text: "Morning all, anyone on the hill?", snrDb: 9.5 },
];

const APRS: AprsEntry[] = [
  { seq: 3, time: "22:58:12", call: "M0HRN-9", kind: "position", distanceKm: 12.4, bearingDeg: 48, text: "Mobile, QRV 145.500" },
  { seq: 2, time: "22:51:40", call: "G0WXR-13", kind: "position", distanceKm: 31.8, bearingDeg: 292, text: "Weather station" },
  { seq: 1, time: "22:44:03", call: "G4DEMO-7", kind: "position", distanceKm: 96.1, bearingDeg: 171, text: "Walking the dog" },
];

/** The fixed sample state for a plain browser. */
export function demoState(): StateView {
  const dmr = hotspotBase("dmr", "Pi-Star DMR", "192.168.1.102", "DMR");
  dmr.state = "onAir";
  dmr.network = "BrandMeister";
  dmr.networkDetail = "BM_United_Kingdom_2341";
  dmr.dmrAddress = "2341.master.brandmeister.network";
  dmr.rxHz = 438450000;
  dmr.txHz = 430450000;
  dmr.health = { cpuTempC: 52.3, load1: 0.18, uptimeS: 1234567, memPct: 34, diskPct: 41 };
  dmr.live = [
    {
      callsign: SAMPLE_CALLER,
      rawCallsign: SAMPLE_CALLER,
      target: "TG 313136",
      mode: "DMR",
      origin: "network",
      slot: 2,
      via: null,
      since: "20:41:03",
      elapsedMs: 4200,
      unresolvedId: false,
      targetName: "Kansas",
    },
  ];
  dmr.heard = [
    heard(1, "M0TEST", "TG 9", "DMR", { targetName: "Local", durationS: 12.8, lossPct: 1, berPct: 0.2 }),
    heard(2, SAMPLE_CALLER, "TG 313136", "DMR", { targetName: "Kansas", origin: "rf", lossPct: null, rssiDbm: [-47, -47, -47] }),
    heard(3, "2345678", "TG 235", "DMR", { targetName: "UK Wide", slot: 1, unresolvedId: true }),
    heard(4, "G7DEMO", "TG 2350", "DMR", { targetName: "Wales", durationS: 0.4, lossPct: 62, berPct: 3.1, fragment: true }),
  ];

  const ysf = hotspotBase("ysf", "Pi-Star YSF", "192.168.1.101", "System Fusion");
  ysf.room = "UK-Wide-Link";
  ysf.rxHz = 433550000;
  ysf.txHz = 433550000;
  ysf.health = { cpuTempC: 61.8, load1: 0.07, uptimeS: 432100, memPct: 27, diskPct: 38 };
  ysf.heard = [
    heard(1, "G8DEMO", "DG-ID 0", "YSF", { targetName: "UK-Wide-Link", durationS: 17.8 }),
    heard(2, "M7TEST", "DG-ID 0", "YSF", { rawCallsign: "M7TEST-400-", targetName: "UK-Wide-Link", durationS: 9.3, lossPct: 2 }),
  ];

  return {
    version: "0.0.24",
    demo: true,
    keyPath: KEY_PATH,
    settingsPath: "settings.json",
    warning: null,
    hotspots: [dmr, ysf],
    configs: [
      { id: "dmr", name: "Pi-Star DMR", host: "192.168.1.102", user: "pi-star", port: null, enabled: true },
      { id: "ysf", name: "Pi-Star YSF", host: "192.168.1.101", user: "pi-star", port: null, enabled: true },
    ],
    radios: [
      radio("hf", "FT-710", "OmniRig rig 1", 14074000, "DIG-U", "20m", false, 14195000, false),
      radio("vhf", "FT-991A", "OmniRig rig 2", 144300000, "USB", "2m", true, 144390000, true),
    ],
    radioConfigs: [],
    qrzUser: null,
    udp: {
      configured: true,
      host: "127.0.0.1",
      port: 2238,
      link: "online",
      linkDetail: null,
      program: "Demo decoder",
      mode: "FT8",
      dialHz: 14074000,
      band: "20m",
      transmitting: false,
      stale: false,
      decodes: decodes(),
      demo: true,
    },
    meshcore: {
      configured: true,
      host: "192.168.1.60",
      port: 5000,
      link: "online",
      linkDetail: null,
      nodeName: "GM4QXZ Home",
      freqMhz: 869.618,
      bwKhz: 62.5,
      sf: 8,
      batteryMv: 4070,
      contacts: 7,
      repeaters: 3,
      companions: 2,
      nodes: MESH_NODES.map((n) => ({ ...n })),
      messages: MESH_MESSAGES.map((m) => ({ ...m })),
      readsMessages: true,
      demo: true,
    },
    ftm400: {
      configured: true,
      port: platformWords.samplePort,
      baud: 9600,
      link: "online",
      linkDetail: null,
      quiet: false,
      gps: {
        fix: true,
        lat: 51.5074,
        lon: -0.1278,
        grid: "IO91wm",
        altM: 62,
        speedKmh: 0.4,
        courseDeg: 214,
        sats: 9,
        utc: "22:59:00",
      },
      heard: APRS.map((a) => ({ ...a })),
      lines: 1284,
      unrecognised: [],
      demo: true,
    },
    callsign: "G0DEMO",
  };
}

const DEMO_PUBLIC_KEY = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIDEMOKEYDEMOKEY harnwick";

/** The key set-up screen's sample, shown instead of asking the back end. */
export function demoKeySetup(): KeySetupInfo {
  return {
    key: {
      privatePath: KEY_PATH,
      publicPath: `${KEY_PATH}.pub`,
      publicKey: DEMO_PUBLIC_KEY,
      created: true,
    },
    piCommands: [
      "rpi-rw",
      "mkdir -p ~/.ssh && chmod 700 ~/.ssh",
      `echo '${DEMO_PUBLIC_KEY}' >> ~/.ssh/authorized_keys`,
      "chmod 600 ~/.ssh/authorized_keys",
      "rpi-ro",
    ].join("\n"),
    testCommands: [`ssh -i "${KEY_PATH}" pi-star@192.168.1.102 echo connected`],
  };
}

/** The update notice a plain browser shows. */
export const DEMO_UPDATE_INFO: UpdateInfo = {
  current: "0.0.24",
  latest: "0.0.25",
  available: true,
  url: "https://zav.example.org/harnwick/download",
  notes: "Demo: this is what the website's update file can say.",
};
