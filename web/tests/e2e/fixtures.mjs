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
