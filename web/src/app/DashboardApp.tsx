// The page's root: keeps the whole state, folds the five events into it, draws again four
// times a second, and wires every button of the frame, the tiles and the dialogs.

import { useEffect, useRef, useState } from "preact/hooks";
import { pageApi } from "../api";
import { errorText, insideShell, type Unlisten } from "../bridge";
import { demoState } from "../demo";
import { Rail } from "../frame/Rail";
import { StatusBar } from "../frame/StatusBar";
import { TopBar } from "../frame/TopBar";
import { WarningStrip } from "../frame/WarningStrip";
import { applyTheme, loadTheme, type Theme } from "../frame/theme";
import { startUpdateSchedule } from "../frame/update";
import { HotspotCard } from "../hotspot/HotspotCard";
import { ClockTile } from "../clock/ClockTile";
import { Ftm400Tile } from "../ftm400/Ftm400Tile";
import { HealthTile } from "../health/HealthTile";
import { MeshcoreTile } from "../mesh/MeshcoreTile";
import { NetworkTile } from "../network/NetworkTile";
import { DecodesTile } from "../radio/DecodesTile";
import { RadioTile } from "../radio/RadioTile";
import { WeatherTile } from "../weather/WeatherTile";
import {
  applyFtmUpdate,
  applyHotspotUpdate,
  applyMeshUpdate,
  applyRadioUpdate,
  applyUdpUpdate,
  hotspotTimes,
  localCallsign,
  stampHotspot,
  stampState,
  type Stamps,
} from "../state/merge";
import { NoHotspotsCard } from "../tiles/NoHotspotsCard";
import { TileGrid } from "../tiles/TileGrid";
import { loadTileOrder, storeTileOrder, type TileItem } from "../tiles/order";
import type { HotspotConfig, RadioConfig, StateView, UpdateInfo } from "../types";
import { PendingDialog } from "./PendingDialog";

export const REDRAW_MS = 250;

/** The page's monotonic millisecond clock. */
export const monotonicNow = () => performance.now();

const ignore = () => {};

export function DashboardApp() {
  const [state, setState] = useState<StateView | null>(null);
  const [startError, setStartError] = useState<string | null>(null);
  // The theme is read and put on the root element once at start, before the first drawing.
  const [theme, setThemeState] = useState<Theme>(() => {
    const stored = loadTheme();
    applyTheme(stored);
    return stored;
  });
  const [tileOrder, setTileOrderState] = useState<string[]>(loadTileOrder);
  const [updateInfo, setUpdateInfo] = useState<UpdateInfo | null>(null);
  const [, setRedraw] = useState(0);
  const stamps = useRef<Stamps>(new Map());

  // Dialogs: undefined = closed; for the hotspot and radio dialogs null = a new entry.
  const [hotspotDialog, setHotspotDialog] = useState<HotspotConfig | null | undefined>(undefined);
  const [radioDialog, setRadioDialog] = useState<RadioConfig | null | undefined>(undefined);
  const [installKeyFor, setInstallKeyFor] = useState<HotspotConfig | undefined>(undefined);
  const [udpOpen, setUdpOpen] = useState(false);
  const [meshOpen, setMeshOpen] = useState(false);
  const [ftmOpen, setFtmOpen] = useState(false);
  const [callsignOpen, setCallsignOpen] = useState(false);
  const [qrzOpen, setQrzOpen] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [keysOpen, setKeysOpen] = useState(false);

  /** The full-state setter. */
  const applyState = (next: StateView) => {
    stamps.current = stampState(stamps.current, next, monotonicNow());
    setState(next);
  };

  const setTheme = (t: Theme) => {
    applyTheme(t);
    setThemeState(t);
  };
  const setTileOrder = (order: string[]) => {
    setTileOrderState(order);
    storeTileOrder(order);
  };

  useEffect(() => {
    let gone = false;
    const unlistens: Unlisten[] = [];

    if (!insideShell()) {
      applyState(demoState());
    } else {
      pageApi.getState().then(
        (s) => {
          if (!gone) applyState(s);
        },
        (e) => {
          if (!gone) setStartError(errorText(e));
        },
      );
      const hold = (registration: Promise<Unlisten>) =>
        registration.then((unlisten) => {
          if (gone) unlisten().catch(ignore);
          else unlistens.push(unlisten);
        }, ignore);
      hold(
        pageApi.onUpdate((view) => {
          if (gone) return;
          stamps.current = stampHotspot(stamps.current, view.id, monotonicNow());
          setState((s) => applyHotspotUpdate(s, view));
        }),
      );
      hold(pageApi.onRadioUpdate((view) => !gone && setState((s) => applyRadioUpdate(s, view))));
      hold(pageApi.onUdpUpdate((view) => !gone && setState((s) => applyUdpUpdate(s, view))));
      hold(pageApi.onMeshUpdate((view) => !gone && setState((s) => applyMeshUpdate(s, view))));
      hold(pageApi.onFtmUpdate((view) => !gone && setState((s) => applyFtmUpdate(s, view))));
    }

    const stopUpdates = startUpdateSchedule(setUpdateInfo);
    const redraw = setInterval(() => setRedraw((n) => n + 1), REDRAW_MS);
    return () => {
      gone = true;
      for (const unlisten of unlistens) unlisten().catch(ignore);
      stopUpdates();
      clearInterval(redraw);
    };
  }, []);

  if (startError !== null) {
    return (
      <div class="text-bad" style={{ padding: "1.5rem" }}>
        Could not start: {startError}
      </div>
    );
  }
  if (state === null) {
    return (
      <div class="text-mid" style={{ padding: "1.5rem" }}>
        Starting…
      </div>
    );
  }

  const inside = insideShell();
  const configOf = (id: string) => state.configs.find((c) => c.id === id);

  // Actions. Those without a dialog fail silently and leave the page as it was; a dialog's
  // own command hands its failure back to the dialog.
  const actions = {
    demo: (on: boolean) => {
      if (inside) pageApi.setDemo(on).then(applyState, ignore);
      else setState((s) => (s ? { ...s, demo: on } : s));
    },
    reconnect: () => {
      if (inside) pageApi.retryNow().then(applyState, ignore);
    },
    saveHotspot: (record: HotspotConfig) =>
      pageApi.saveHotspot(record).then((s) => {
        applyState(s);
        setHotspotDialog(undefined);
      }),
    removeHotspot: (id: string) => {
      pageApi.removeHotspot(id).then(applyState, ignore);
    },
    saveRadio: (record: RadioConfig) =>
      pageApi.saveRadio(record).then((s) => {
        applyState(s);
        setRadioDialog(undefined);
      }),
    removeRadio: (id: string) => {
      pageApi.removeRadio(id).then(applyState, ignore);
    },
    saveCallsign: (text: string): Promise<void> => {
      if (!inside) {
        setState((s) => (s ? { ...s, callsign: localCallsign(text) } : s));
        return Promise.resolve();
      }
      return pageApi.saveCallsign(text).then(applyState);
    },
    saveUdp: (host: string | null, port: number | null): Promise<void> =>
      inside ? pageApi.saveUdp(host, port).then(applyState) : Promise.resolve(),
    saveMeshcore: (host: string | null, port: number | null, readMessages: boolean | null): Promise<void> =>
      inside ? pageApi.saveMeshcore(host, port, readMessages).then(applyState) : Promise.resolve(),
    saveFtm400: (port: string | null, baud: number | null): Promise<void> =>
      inside ? pageApi.saveFtm400(port, baud).then(applyState) : Promise.resolve(),
    reload: () => {
      if (inside) pageApi.getState().then(applyState, ignore);
    },
    manualKeys: () => setKeysOpen(true),
    installKey: (id: string) => {
      const c = configOf(id);
      if (c) setInstallKeyFor(c);
    },
    editHotspot: (id: string) => {
      const c = configOf(id);
      if (c) setHotspotDialog(c);
    },
    addHotspot: () => setHotspotDialog(null),
    addRadio: () => setRadioDialog(null),
    editRadio: (record: RadioConfig) => setRadioDialog(record),
    setUpUdp: () => setUdpOpen(true),
    setUpMesh: () => setMeshOpen(true),
    setUpFtm: () => setFtmOpen(true),
  };
  // Held for the dialogs and tiles of later builds.
  void [actions.saveHotspot, actions.saveRadio, actions.saveCallsign];
  void [actions.saveUdp, actions.saveMeshcore, actions.saveFtm400, actions.reload];

  const now = monotonicNow();
  const tiles: TileItem[] = [
    {
      id: "radio",
      span: 2,
      height: "19.5rem",
      node: (
        <RadioTile
          radios={state.radios}
          radioConfigs={state.radioConfigs}
          hotspots={state.hotspots}
          onAdd={actions.addRadio}
          onEdit={actions.editRadio}
          onRemove={actions.removeRadio}
        />
      ),
    },
    { id: "udp", span: 2, height: "19.5rem", node: <DecodesTile udp={state.udp} onSetUp={actions.setUpUdp} /> },
    { id: "clock", node: <ClockTile /> },
    { id: "mesh", node: <MeshcoreTile view={state.meshcore} onSetUp={actions.setUpMesh} /> },
    { id: "health", node: <HealthTile hotspots={state.hotspots} /> },
    { id: "weather", node: <WeatherTile demo={state.demo} /> },
    { id: "ftm", node: <Ftm400Tile view={state.ftm400} onSetUp={actions.setUpFtm} /> },
    { id: "net", node: <NetworkTile hotspots={state.hotspots} meshcore={state.meshcore} demo={state.demo} /> },
  ];
  if (state.hotspots.length === 0) {
    tiles.push({ id: "nohs", node: <NoHotspotsCard onAdd={actions.addHotspot} onDemo={() => actions.demo(true)} /> });
  }
  for (const view of state.hotspots) {
    const times = hotspotTimes(view, stamps.current, now);
    tiles.push({
      id: `hs:${view.id}`,
      node: (
        <HotspotCard
          view={view}
          extraOnAirMs={times.extraOnAirMs}
          sinceUpdateMs={times.sinceUpdateMs}
          onManualKeySetup={actions.manualKeys}
          onInstallKey={actions.installKey}
          onEdit={actions.editHotspot}
          onRemove={actions.removeHotspot}
        />
      ),
    });
  }

  const updateTo = updateInfo && updateInfo.available ? updateInfo.latest : null;

  return (
    <>
      <div class="flex h-full flex-col">
        <TopBar
          version={state.version}
          demo={state.demo}
          onDemo={actions.demo}
          onRetry={actions.reconnect}
          theme={theme}
          onTheme={setTheme}
          callsign={state.callsign}
          onCallsign={() => setCallsignOpen(true)}
          updateTo={updateTo}
          onAbout={() => setAboutOpen(true)}
        />
        <WarningStrip warning={state.warning} />
        <div class="flex min-h-0 flex-1">
          <Rail
            onAdd={actions.addHotspot}
            onQrz={() => setQrzOpen(true)}
            onKeys={() => setKeysOpen(true)}
            onAbout={() => setAboutOpen(true)}
            update={!!updateInfo?.available}
          />
          <main class="min-w-0 flex-1 overflow-auto p-4">
            <TileGrid items={tiles} order={tileOrder} onOrder={setTileOrder} />
          </main>
        </div>
        <StatusBar hotspots={state.hotspots} settingsPath={state.settingsPath} onResetLayout={() => setTileOrder([])} />
      </div>
      {aboutOpen && <PendingDialog title="About" onClose={() => setAboutOpen(false)} />}
      {radioDialog !== undefined && (
        <PendingDialog title={radioDialog ? "Edit radio" : "Add radio"} onClose={() => setRadioDialog(undefined)} />
      )}
      {hotspotDialog !== undefined && (
        <PendingDialog
          title={hotspotDialog ? "Edit hotspot" : "Add hotspot"}
          onClose={() => setHotspotDialog(undefined)}
        />
      )}
      {installKeyFor !== undefined && (
        <PendingDialog title={`Install key on ${installKeyFor.name}`} onClose={() => setInstallKeyFor(undefined)} />
      )}
      {callsignOpen && <PendingDialog title="Your callsign" onClose={() => setCallsignOpen(false)} />}
      {udpOpen && <PendingDialog title="UDP decodes" onClose={() => setUdpOpen(false)} />}
      {meshOpen && <PendingDialog title="MeshCore" onClose={() => setMeshOpen(false)} />}
      {ftmOpen && <PendingDialog title="FTM-400" onClose={() => setFtmOpen(false)} />}
      {qrzOpen && <PendingDialog title="QRZ lookup" onClose={() => setQrzOpen(false)} />}
      {keysOpen && <PendingDialog title="SSH key setup" onClose={() => setKeysOpen(false)} />}
    </>
  );
}
