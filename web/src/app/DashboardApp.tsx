// The page's root: keeps the whole state, folds the five events into it, looks four times a
// second for something new to draw, and wires every button of the frame, the tiles and the
// dialogs.
//
// Events are merged into the held state the moment they arrive, but drawing them is spread:
// a full state and a "hotspot-update" (an on-air call must show at once) draw at once, the
// other four events at the next quarter-second drawing. The frame's parts and the tiles are
// memoised and their actions stay the same between drawings, so a drawing redoes only the
// parts whose input changed. The hotspot cards' running times (the Pi's clock, a call's time)
// draw again only when a text shown from them changes, about once a second.

import { memo } from "preact/compat";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { pageApi } from "../api";
import { errorText, insideShell, type Unlisten } from "../bridge";
import { demoKeySetup, demoState } from "../demo";
import {
  AboutDialog,
  CallsignDialog,
  Ftm400Dialog,
  HotspotDialog,
  InstallKeyDialog,
  KeySetupScreen,
  MeshcoreDialog,
  QrzDialog,
  RadioDialog,
  UdpDialog,
  openLink,
} from "../dialogs";
import { pageIsHidden } from "../frame/motion";
import { Rail } from "../frame/Rail";
import { StatusBar } from "../frame/StatusBar";
import { TopBar } from "../frame/TopBar";
import { WarningStrip } from "../frame/WarningStrip";
import { applyTheme, loadTheme, type Theme } from "../frame/theme";
import { checkForUpdates, startUpdateSchedule } from "../frame/update";
import { HotspotCard, cardTimeTexts, offScreenCardIds, sameCardDrawing } from "../hotspot/HotspotCard";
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
import { clearQrzCache } from "../qrz";
import { NoHotspotsCard } from "../tiles/NoHotspotsCard";
import { TileGrid } from "../tiles/TileGrid";
import { loadTileOrder, storeTileOrder, type TileItem } from "../tiles/order";
import type { HotspotConfig, KeySetupInfo, RadioConfig, SerialPortEntry, StateView, UpdateInfo } from "../types";

// Drawn again only when their input changes.
const TopBarM = memo(TopBar);
const WarningStripM = memo(WarningStrip);
const RailM = memo(Rail);
const StatusBarM = memo(StatusBar);
const RadioTileM = memo(RadioTile);
const DecodesTileM = memo(DecodesTile);
const ClockTileM = memo(ClockTile);
const MeshcoreTileM = memo(MeshcoreTile);
const HealthTileM = memo(HealthTile);
const WeatherTileM = memo(WeatherTile);
const Ftm400TileM = memo(Ftm400Tile);
const NetworkTileM = memo(NetworkTile);
const NoHotspotsCardM = memo(NoHotspotsCard);
const HotspotCardM = memo(HotspotCard, sameCardDrawing);

export const REDRAW_MS = 250;

/** The page's monotonic millisecond clock. */
export const monotonicNow = () => performance.now();

const ignore = () => {};

export function DashboardApp() {
  // `held` is the state with every event merged as it came; `drawn` what the page shows,
  // which takes `held` at each drawing of the whole (and its hotspots at once).
  const held = useRef<StateView | null>(null);
  const [state, setDrawn] = useState<StateView | null>(null);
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
  /** The cards' time texts at the last quarter-second drawing. */
  const drawnTimes = useRef("");

  /** A change of the held state, drawn at once. */
  const setState = (change: (s: StateView | null) => StateView | null) => {
    held.current = change(held.current);
    setDrawn(held.current);
  };
  /** An event's change: merged now, drawn at the next quarter-second drawing. */
  const mergeLater = (change: (s: StateView | null) => StateView | null) => {
    held.current = change(held.current);
  };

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
    setState(() => next);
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
          held.current = applyHotspotUpdate(held.current, view);
          // Only the hotspots are drawn at once; the other events wait for the next drawing.
          const hotspots = held.current?.hotspots;
          if (hotspots) setDrawn((s) => (s ? { ...s, hotspots } : held.current));
        }),
      );
      hold(pageApi.onRadioUpdate((view) => !gone && mergeLater((s) => applyRadioUpdate(s, view))));
      hold(pageApi.onUdpUpdate((view) => !gone && mergeLater((s) => applyUdpUpdate(s, view))));
      hold(pageApi.onMeshUpdate((view) => !gone && mergeLater((s) => applyMeshUpdate(s, view))));
      hold(pageApi.onFtmUpdate((view) => !gone && mergeLater((s) => applyFtmUpdate(s, view))));
    }

    const stopUpdates = startUpdateSchedule(setUpdateInfo);
    const redraw = setInterval(() => {
      // A hidden page draws nothing; the first drawing after it shows again takes it all.
      if (pageIsHidden()) return;
      setDrawn(held.current);
      // The cards' times run on: the page draws again when a text shown from them changes, in
      // a card inside the window (one coming back into it has its times drawn at this look).
      const now = monotonicNow();
      const away = offScreenCardIds();
      const texts = (held.current?.hotspots ?? [])
        .filter((view) => !away.has(view.id))
        .map((view) => {
          const t = hotspotTimes(view, stamps.current, now);
          return cardTimeTexts(view, t.extraOnAirMs, t.sinceUpdateMs);
        })
        .join("\u0001");
      if (texts !== drawnTimes.current) {
        drawnTimes.current = texts;
        setRedraw((n) => n + 1);
      }
    }, REDRAW_MS);
    return () => {
      gone = true;
      for (const unlisten of unlistens) unlisten().catch(ignore);
      stopUpdates();
      clearInterval(redraw);
    };
  }, []);

  // Actions, made once so that the memoised parts keep the same ones between drawings. Those
  // without a dialog fail silently and leave the page as it was; a dialog's own command hands
  // its failure back to the dialog.
  const actions = useMemo(() => {
    const inside = insideShell();
    const configOf = (id: string) => held.current?.configs.find((c) => c.id === id);
    const a = {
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
      // Every answer of save_qrz drops the page's QRZ answers and reloads the state.
      saveQrz: (username: string, password: string) =>
        pageApi.saveQrz(username, password).then((answer) => {
          clearQrzCache();
          a.reload();
          return answer;
        }),
      // A key that went in changes the hotspots: the state is reloaded, also after the dialog closed.
      installKeyWith: (id: string, password: string) =>
        pageApi.installKey(id, password).then((result) => {
          if (result.ok) a.reload();
          return result;
        }),
      listPorts: (): Promise<SerialPortEntry[]> => (inside ? pageApi.listSerialPorts() : Promise.resolve([])),
      loadKey: (): Promise<KeySetupInfo> => (inside ? pageApi.setupKey() : Promise.resolve(demoKeySetup())),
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
      demoOn: () => a.demo(true),
      theme: (t: Theme) => {
        applyTheme(t);
        setThemeState(t);
      },
      tileOrder: (order: string[]) => {
        setTileOrderState(order);
        storeTileOrder(order);
      },
      resetLayout: () => a.tileOrder([]),
      openCallsign: () => setCallsignOpen(true),
      openAbout: () => setAboutOpen(true),
      openQrz: () => setQrzOpen(true),
      openKeys: () => setKeysOpen(true),
    };
    return a;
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


  const now = monotonicNow();
  const tiles: TileItem[] = [
    {
      id: "radio",
      span: 2,
      height: "19.5rem",
      node: (
        <RadioTileM
          radios={state.radios}
          radioConfigs={state.radioConfigs}
          hotspots={state.hotspots}
          onAdd={actions.addRadio}
          onEdit={actions.editRadio}
          onRemove={actions.removeRadio}
        />
      ),
    },
    { id: "udp", span: 2, height: "19.5rem", node: <DecodesTileM udp={state.udp} onSetUp={actions.setUpUdp} /> },
    { id: "clock", node: <ClockTileM /> },
    { id: "mesh", node: <MeshcoreTileM view={state.meshcore} onSetUp={actions.setUpMesh} /> },
    { id: "health", node: <HealthTileM hotspots={state.hotspots} /> },
    { id: "weather", node: <WeatherTileM demo={state.demo} /> },
    { id: "ftm", node: <Ftm400TileM view={state.ftm400} onSetUp={actions.setUpFtm} /> },
    { id: "net", node: <NetworkTileM hotspots={state.hotspots} meshcore={state.meshcore} demo={state.demo} /> },
  ];
  if (state.hotspots.length === 0) {
    tiles.push({ id: "nohs", node: <NoHotspotsCardM onAdd={actions.addHotspot} onDemo={actions.demoOn} /> });
  }
  for (const view of state.hotspots) {
    const times = hotspotTimes(view, stamps.current, now);
    tiles.push({
      id: `hs:${view.id}`,
      node: (
        <HotspotCardM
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
        <TopBarM
          version={state.version}
          demo={state.demo}
          onDemo={actions.demo}
          onRetry={actions.reconnect}
          theme={theme}
          onTheme={actions.theme}
          callsign={state.callsign}
          onCallsign={actions.openCallsign}
          updateTo={updateTo}
          onAbout={actions.openAbout}
        />
        <WarningStripM warning={state.warning} />
        <div class="flex min-h-0 flex-1">
          <RailM
            onAdd={actions.addHotspot}
            onQrz={actions.openQrz}
            onKeys={actions.openKeys}
            onAbout={actions.openAbout}
            update={!!updateInfo?.available}
          />
          <main class="main-area min-w-0 flex-1 overflow-auto p-4">
            <TileGrid items={tiles} order={tileOrder} onOrder={actions.tileOrder} />
          </main>
        </div>
        <StatusBarM hotspots={state.hotspots} settingsPath={state.settingsPath} onResetLayout={actions.resetLayout} />
      </div>
      {aboutOpen && (
        <AboutDialog
          version={state.version}
          update={updateInfo}
          onUpdate={setUpdateInfo}
          check={checkForUpdates}
          openLink={openLink}
          onClose={() => setAboutOpen(false)}
        />
      )}
      {radioDialog !== undefined && (
        <RadioDialog stored={radioDialog} onSave={actions.saveRadio} onClose={() => setRadioDialog(undefined)} />
      )}
      {hotspotDialog !== undefined && (
        <HotspotDialog stored={hotspotDialog} onSave={actions.saveHotspot} onClose={() => setHotspotDialog(undefined)} />
      )}
      {installKeyFor !== undefined && (
        <InstallKeyDialog
          hotspot={installKeyFor}
          onInstall={actions.installKeyWith}
          onManual={() => {
            setInstallKeyFor(undefined);
            setKeysOpen(true);
          }}
          onClose={() => setInstallKeyFor(undefined)}
        />
      )}
      {callsignOpen && (
        <CallsignDialog call={state.callsign} onSave={actions.saveCallsign} onClose={() => setCallsignOpen(false)} />
      )}
      {udpOpen && (
        <UdpDialog
          host={state.udp.host}
          port={state.udp.port}
          onSave={actions.saveUdp}
          onClose={() => setUdpOpen(false)}
        />
      )}
      {meshOpen && (
        <MeshcoreDialog
          host={state.meshcore.host}
          port={state.meshcore.port}
          readMessages={state.meshcore.configured ? state.meshcore.readsMessages : true}
          onSave={actions.saveMeshcore}
          onClose={() => setMeshOpen(false)}
        />
      )}
      {ftmOpen && (
        <Ftm400Dialog
          port={state.ftm400.port}
          baud={state.ftm400.baud}
          listPorts={actions.listPorts}
          onSave={actions.saveFtm400}
          onClose={() => setFtmOpen(false)}
        />
      )}
      {qrzOpen && <QrzDialog user={state.qrzUser} settingsPath={state.settingsPath} onSave={actions.saveQrz} onClose={() => setQrzOpen(false)} />}
      {keysOpen && (
        <KeySetupScreen
          loadKey={actions.loadKey}
          onRetry={actions.reconnect}
          onClose={() => setKeysOpen(false)}
        />
      )}
    </>
  );
}
