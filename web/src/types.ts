// The records the back end sends: the whole state (get_state and the commands that change
// settings), the five event payloads and the other command answers. Every key is always
// present; an absent value arrives as null.

export type LinkState = "connecting" | "online" | "offline";
export type HotspotState = "connecting" | "offline" | "idle" | "onAir" | "networkDown";

export interface HotspotConfig {
  id: string;
  name: string;
  host: string;
  user: string;
  port: number | null;
  enabled: boolean;
}

export type RadioSourceConfig = { kind: "omnirig"; rig: number } | { kind: "udp"; port: number };

export interface RadioConfig {
  id: string;
  name: string;
  source: RadioSourceConfig;
  enabled: boolean;
}

export interface LiveCall {
  callsign: string;
  rawCallsign: string;
  target: string;
  mode: string;
  origin: string;
  slot: number | null;
  via: string | null;
  since: string;
  elapsedMs: number;
  unresolvedId: boolean;
  targetName: string | null;
}

export interface HeardCall {
  seq: number;
  time: string;
  callsign: string;
  rawCallsign: string;
  target: string;
  mode: string;
  origin: string;
  slot: number | null;
  via: string | null;
  durationS: number | null;
  lossPct: number | null;
  berPct: number | null;
  rssiDbm: number[] | null;
  fragment: boolean;
  lost: boolean;
  unresolvedId: boolean;
  targetName: string | null;
}

export interface NetDown {
  since: string;
  attempts: number;
}

export interface PiHealth {
  cpuTempC: number | null;
  load1: number | null;
  uptimeS: number | null;
  memPct: number | null;
  diskPct: number | null;
}

export interface HotspotView {
  id: string;
  name: string;
  host: string;
  link: LinkState;
  linkDetail: string | null;
  authFailed: boolean;
  state: HotspotState;
  mode: string | null;
  piTime: string | null;
  live: LiveCall[];
  netDown: NetDown | null;
  heard: HeardCall[];
  unrecognised: number;
  lastUnrecognised: string[];
  network: string | null;
  networkDetail: string | null;
  room: string | null;
  dmrAddress: string | null;
  health: PiHealth | null;
  rxHz: number | null;
  txHz: number | null;
  demo: boolean;
}

export interface RadioView {
  id: string;
  name: string;
  source: string;
  link: LinkState;
  linkDetail: string | null;
  freqHz: number | null;
  mode: string | null;
  band: string | null;
  transmitting: boolean;
  rigStatus: string | null;
  rigType: string | null;
  freqAHz: number | null;
  freqBHz: number | null;
  rxVfo: string | null;
  txVfo: string | null;
  split: boolean;
  stale: boolean;
  demo: boolean;
}

export interface DecodeEntry {
  seq: number;
  time: string;
  snr: number;
  dt: number | null;
  df: number;
  mode: string;
  message: string;
}

export interface UdpView {
  configured: boolean;
  host: string | null;
  port: number | null;
  link: LinkState;
  linkDetail: string | null;
  program: string | null;
  mode: string | null;
  dialHz: number | null;
  band: string | null;
  transmitting: boolean;
  stale: boolean;
  decodes: DecodeEntry[];
  demo: boolean;
}

export interface MeshNode {
  name: string;
  kind: "companion" | "repeater" | "room" | "sensor" | "node" | string;
  heardAgoS: number | null;
}

export interface MeshMessage {
  seq: number;
  time: string;
  from: string;
  direct: boolean;
  text: string;
  snrDb: number | null;
}

export interface MeshcoreView {
  configured: boolean;
  host: string | null;
  port: number | null;
  link: LinkState;
  linkDetail: string | null;
  nodeName: string | null;
  freqMhz: number | null;
  bwKhz: number | null;
  sf: number | null;
  batteryMv: number | null;
  contacts: number;
  repeaters: number;
  companions: number;
  nodes: MeshNode[];
  messages: MeshMessage[];
  readsMessages: boolean;
  demo: boolean;
}

export interface GpsView {
  fix: boolean;
  lat: number | null;
  lon: number | null;
  grid: string | null;
  altM: number | null;
  speedKmh: number | null;
  courseDeg: number | null;
  sats: number | null;
  utc: string | null;
}

export interface AprsEntry {
  seq: number;
  time: string;
  call: string;
  kind: "position" | "message" | "other" | string;
  distanceKm: number | null;
  bearingDeg: number | null;
  text: string;
}

export interface Ftm400View {
  configured: boolean;
  port: string | null;
  baud: number | null;
  link: LinkState;
  linkDetail: string | null;
  quiet: boolean;
  gps: GpsView | null;
  heard: AprsEntry[];
  lines: number;
  unrecognised: string[];
  demo: boolean;
}

export interface StateView {
  version: string;
  demo: boolean;
  keyPath: string;
  settingsPath: string;
  warning: string | null;
  hotspots: HotspotView[];
  configs: HotspotConfig[];
  radios: RadioView[];
  radioConfigs: RadioConfig[];
  qrzUser: string | null;
  udp: UdpView;
  meshcore: MeshcoreView;
  ftm400: Ftm400View;
  callsign: string | null;
}

export interface QrzInfo {
  call: string;
  name: string;
  city: string;
  state: string;
  country: string;
  grid: string;
  class: string;
}

export type QrzResult =
  | { status: "ok"; info: QrzInfo; note: string | null }
  | { status: "skip" }
  | { status: "notFound" }
  | { status: "notConfigured" }
  | { status: "badLogin"; message: string }
  | { status: "error"; message: string };

export interface SshKeyInfo {
  privatePath: string;
  publicPath: string;
  publicKey: string;
  created: boolean;
}

export interface KeySetupInfo {
  key: SshKeyInfo;
  piCommands: string;
  testCommands: string[];
}

export interface InstallResult {
  ok: boolean;
  keyLoginWorks: boolean;
  message: string;
}

export interface PingResult {
  host: string;
  ok: boolean;
  ms: number | null;
}

export interface SerialPortEntry {
  name: string;
  description: string;
}

export interface UpdateInfo {
  current: string;
  latest: string;
  available: boolean;
  url: string | null;
  notes: string | null;
}
