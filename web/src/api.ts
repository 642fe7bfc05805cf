// Every command and event the page uses, with the argument keys the back end expects.

import { invokeCommand, listenEvent, type Unlisten } from "./bridge";
import type {
  Ftm400View,
  HotspotConfig,
  HotspotView,
  InstallResult,
  KeySetupInfo,
  MeshcoreView,
  PingResult,
  QrzResult,
  RadioConfig,
  RadioView,
  SerialPortEntry,
  StateView,
  UdpView,
} from "./types";

function on<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  return listenEvent<T>(event, (e) => handler(e.payload));
}

export const pageApi = {
  getState: () => invokeCommand<StateView>("get_state", {}),
  setDemo: (demo: boolean) => invokeCommand<StateView>("set_demo", { demo }),
  retryNow: () => invokeCommand<StateView>("retry_now", {}),
  saveHotspot: (hotspot: HotspotConfig) => invokeCommand<StateView>("save_hotspot", { hotspot }),
  removeHotspot: (id: string) => invokeCommand<StateView>("remove_hotspot", { id }),
  installKey: (id: string, password: string) => invokeCommand<InstallResult>("install_key", { id, password }),
  saveRadio: (radio: RadioConfig) => invokeCommand<StateView>("save_radio", { radio }),
  removeRadio: (id: string) => invokeCommand<StateView>("remove_radio", { id }),
  qrzLookup: (call: string) => invokeCommand<QrzResult>("qrz_lookup", { call }),
  saveQrz: (username: string, password: string) => invokeCommand<QrzResult>("save_qrz", { username, password }),
  saveUdp: (host: string | null, port: number | null) => invokeCommand<StateView>("save_udp", { host, port }),
  saveMeshcore: (host: string | null, port: number | null, readMessages: boolean | null) =>
    invokeCommand<StateView>("save_meshcore", { host, port, readMessages }),
  saveFtm400: (port: string | null, baud: number | null) => invokeCommand<StateView>("save_ftm400", { port, baud }),
  pingHosts: (hosts: string[]) => invokeCommand<PingResult[]>("ping_hosts", { hosts }),
  listSerialPorts: () => invokeCommand<SerialPortEntry[]>("list_serial_ports", {}),
  saveCallsign: (call: string) => invokeCommand<StateView>("save_callsign", { call }),
  setupKey: () => invokeCommand<KeySetupInfo>("setup_key", {}),
  onUpdate: (handler: (v: HotspotView) => void) => on("hotspot-update", handler),
  onRadioUpdate: (handler: (v: RadioView) => void) => on("radio-update", handler),
  onUdpUpdate: (handler: (v: UdpView) => void) => on("udp-update", handler),
  onMeshUpdate: (handler: (v: MeshcoreView) => void) => on("mesh-update", handler),
  onFtmUpdate: (handler: (v: Ftm400View) => void) => on("ftm-update", handler),
};

export type PageApi = typeof pageApi;
