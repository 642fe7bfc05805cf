// Records the suites hand to the fake bridge, in the JSON form the back end sends.

export function hotspotView(id, over = {}) {
  return {
    id,
    name: `Pi ${id}`,
    host: "10.0.0.2",
    link: "online",
    linkDetail: null,
    authFailed: false,
    state: "idle",
    mode: "DMR",
    piTime: "12:00:00",
    live: [],
    netDown: null,
    heard: [],
    unrecognised: 0,
    lastUnrecognised: [],
    network: "BrandMeister",
    networkDetail: null,
    room: null,
    dmrAddress: null,
    health: null,
    rxHz: 438800000,
    txHz: 438800000,
    demo: false,
    ...over,
  };
}

export function liveCall(over = {}) {
  return {
    callsign: "G4ABC",
    rawCallsign: "G4ABC",
    target: "TG 2350",
    mode: "DMR",
    origin: "network",
    slot: 2,
    via: null,
    since: "12:00:00",
    elapsedMs: 0,
    unresolvedId: false,
    targetName: "UK Wide",
    ...over,
  };
}

const offline = { link: "offline", linkDetail: null, demo: false };

export function stateView(over = {}) {
  const hotspots = over.hotspots ?? [hotspotView("dmr")];
  return {
    version: "0.0.24",
    demo: false,
    keyPath: "/root/.ssh/zav_harnwick",
    settingsPath: "/root/.config/com.zav.harnwick/settings.json",
    warning: null,
    hotspots,
    configs: hotspots.map((h) => ({ id: h.id, name: h.name, host: h.host, user: "pi-star", port: null, enabled: true })),
    radios: [],
    radioConfigs: [],
    qrzUser: null,
    udp: { configured: false, host: null, port: null, ...offline, program: null, mode: null, dialHz: null, band: null, transmitting: false, stale: false, decodes: [] },
    meshcore: {
      configured: false, host: null, port: null, ...offline, nodeName: null, freqMhz: null, bwKhz: null, sf: null,
      batteryMv: null, contacts: 0, repeaters: 0, companions: 0, nodes: [], messages: [], readsMessages: true,
    },
    ftm400: { configured: false, port: null, baud: null, ...offline, quiet: false, gps: null, heard: [], lines: 0, unrecognised: [] },
    callsign: null,
    ...over,
  };
}

export function heardCall(seq, callsign, over = {}) {
  return {
    seq,
    time: `12:${String(50 - seq).padStart(2, "0")}:30`,
    callsign,
    rawCallsign: callsign,
    target: "TG 2350",
    mode: "DMR",
    origin: "network",
    slot: 2,
    via: null,
    durationS: 6,
    lossPct: 0,
    berPct: 0,
    rssiDbm: null,
    fragment: false,
    lost: false,
    unresolvedId: false,
    targetName: "UK Wide",
    ...over,
  };
}

/**
 * Six hotspots, one in each state a card can show, with seven-character callsigns in every
 * recent-call cell and long unbroken texts from the back end (names, chips, link detail,
 * warning, settings path, a serial port named by its full by-id path): the worst case for the
 * page's layout.
 */
export function crowdedState() {
  const long = (word, n) => word.repeat(Math.ceil(n / word.length)).slice(0, n);
  const slots = [heardCall(1, "2E0ABCD", { slot: 1 }), heardCall(2, "MM0WXYZ", { slot: 2 })];
  const ysfHeard = [
    heardCall(1, "VE3ABCD", { mode: "YSF", slot: null, target: "DG-ID 0" }),
    heardCall(2, "DL1ABCD", { mode: "YSF", slot: null, target: "DG-ID 0" }),
  ];
  const hotspots = [
    hotspotView("air", {
      name: "Shack roof Pi-Star duplex",
      state: "onAir",
      network: "BrandMeister_United_Kingdom",
      networkDetail: "BrandMeister_United_Kingdom master 2341",
      live: [liveCall({ callsign: "GW4ABCD", slot: 2, elapsedMs: 61000 })],
      heard: slots,
    }),
    hotspotView("idle", { name: "Kitchen window Pi-Star", heard: slots }),
    hotspotView("ysf", {
      name: "YSF gateway Pi",
      mode: "System Fusion",
      network: null,
      room: "America-Link-Wires-X-Room-Long",
      heard: ysfHeard,
    }),
    hotspotView("down", { name: "Network down Pi", state: "networkDown", heard: slots }),
    hotspotView("off", {
      name: "Garage Pi-Star with no power",
      link: "offline",
      state: "offline",
      piTime: null,
      authFailed: true,
      linkDetail: long("ssh_connection_refused_", 500),
    }),
    hotspotView("conn", { name: "Caravan Pi", link: "connecting", state: "connecting", piTime: null }),
  ];
  return stateView({
    demo: true,
    hotspots,
    callsign: "2E0ABCD",
    warning: long("settings_json_unreadable_key_", 320),
    settingsPath: "/root/.config/com.zav.harnwick/" + long("nested_folder_", 180) + "settings.json",
    ftm400: {
      ...stateView().ftm400,
      configured: true,
      port: "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
      baud: 115200,
      link: "online",
    },
  });
}

export const sampleUpdate = {
  current: "0.0.24",
  latest: "0.0.25",
  available: true,
  url: null,
  notes: null,
};
