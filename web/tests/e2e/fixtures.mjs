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
 * Six hotspots, one in each state a card can show, with seven-character callsigns of the widest
 * letters in every recent-call cell and long unbroken texts from the back end (names, chips,
 * link details, a host name of 253 characters, warning, settings path) in the hotspot cards and
 * the radio, MeshCore, FTM-400, decodes and network tiles: the worst case for the page's layout.
 */
export function crowdedState() {
  const long = (word, n) => word.repeat(Math.ceil(n / word.length)).slice(0, n);
  // The longest name a host may have: four labels, 253 characters in all.
  const host = ["a", "b", "c"].map((c) => long(`pi-star-${c}-`, 63)).join(".") + "." + long("zz", 61);
  const slots = [heardCall(1, "MW0WMWM", { slot: 1 }), heardCall(2, "WW0WWWW", { slot: 2 })];
  const ysfHeard = [
    heardCall(1, "2W0WMWM", { mode: "YSF", slot: null, target: "DG-ID 0" }),
    heardCall(2, "MM0WWWW", { mode: "YSF", slot: null, target: "DG-ID 0" }),
  ];
  const hotspots = [
    hotspotView("air", {
      name: "Shack roof Pi-Star duplex",
      state: "onAir",
      network: "BrandMeister_United_Kingdom",
      networkDetail: "BrandMeister_United_Kingdom master 2341",
      live: [liveCall({ callsign: "GW4ABCD", slot: 2, elapsedMs: 61000 })],
      heard: slots,
      host,
      dmrAddress: host,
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
  const base = stateView();
  return stateView({
    demo: true,
    hotspots,
    udp: { ...base.udp, configured: true, host: "127.0.0.1", port: 2238, linkDetail: long("udp_bind_failed_", 400) },
    radios: [
      {
        id: "shack",
        name: long("Shack_FT-710_", 90),
        source: "UDP port 2240",
        link: "offline",
        linkDetail: long("no_status_from_the_program_", 400),
        freqHz: null,
        mode: null,
        band: null,
        transmitting: false,
        rigStatus: null,
        rigType: null,
        freqAHz: null,
        freqBHz: null,
        rxVfo: null,
        txVfo: null,
        split: false,
        stale: false,
        demo: false,
      },
    ],
    meshcore: {
      ...base.meshcore,
      configured: true,
      host,
      port: 5000,
      nodeName: long("Companion_node_", 120),
      linkDetail: long("tcp_connection_timed_out_", 400),
    },
    ftm400: {
      ...base.ftm400,
      configured: true,
      port: "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
      baud: 38400,
      linkDetail: long("serial_port_busy_", 400),
    },
    callsign: "2E0ABCD",
    warning: long("settings_json_unreadable_key_", 320),
    settingsPath: "/root/.config/com.zav.harnwick/" + long("nested_folder_", 180) + "settings.json",
  });
}

export const sampleUpdate = {
  current: "0.0.24",
  latest: "0.0.25",
  available: true,
  url: null,
  notes: null,
};
