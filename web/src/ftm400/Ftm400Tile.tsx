// The FTM-400: its GPS position, the newest APRS station it heard, line counts, and on request
// the stations heard and the lines it sent that were neither NMEA nor APRS.

import { useState } from "preact/hooks";
import { TileFrame } from "../tiles/TileFrame";
import { compassPoint } from "../shared/compass";
import { fixed } from "../shared/numbers";
import { platformWords } from "../platformWords";
import { ExpandToggle, FootCell, FootRule, LinkDown, Pill, SetUpButton, SetUpPrompt, TextChip, linkPill } from "../shared/TileParts";
import type { Ftm400View, GpsView } from "../types";

export interface Ftm400TileProps {
  view: Ftm400View;
  onSetUp: () => void;
}

const TALL_TILE = "17.2rem";
const NOTHING_SENT =
  "Connected, but the radio has sent nothing yet. Check the COM port output setting in the FTM-400's menu.";

/** The big GPS value: the grid with a fix, "NO FIX" without, "—" before any GPS data. */
export function gpsValue(gps: GpsView | null): string {
  if (gps === null) return "—";
  return gps.fix && gps.grid ? gps.grid : "NO FIX";
}

/** The line under the GPS value. */
export function gpsLine(gps: GpsView | null): string {
  if (gps === null) return "No GPS data yet";
  if (!gps.fix) return "Waiting for a GPS fix";
  const speed = gps.speedKmh === null ? "?" : fixed(gps.speedKmh, 0);
  const course = gps.courseDeg === null ? "" : ` · ${fixed(gps.courseDeg, 0)}°`;
  return `${gps.sats ?? "?"} sats · ${speed} km/h${course}`;
}

function Gps({ gps }: { gps: GpsView | null }) {
  return (
    <div class="flex shrink-0 flex-col" data-testid="ftm-gps">
      <span class="small-label">{gps?.fix ? "Radio GPS" : "GPS"}</span>
      <span class="display dial-text" style={{ fontSize: "30px", lineHeight: 1.1 }}>
        {gpsValue(gps)}
      </span>
      <span class="text-xs text-mid">{gpsLine(gps)}</span>
      {gps?.utc ? <span class="mono text-xs text-dim">{`GPS time ${gps.utc}Z`}</span> : null}
    </div>
  );
}

function Newest({ view }: { view: Ftm400View }) {
  const s = view.heard[0];
  return (
    <div class="min-w-0 flex-1 border-l-2 border-accent bg-accent/10 px-3 py-2" data-testid="ftm-newest">
      {s === undefined ? (
        <div class="text-sm text-mid">{view.lines === 0 && view.quiet ? NOTHING_SENT : "No APRS stations heard yet."}</div>
      ) : (
        <>
          <div class="flex items-center gap-2">
            <span class="display min-w-0 truncate text-sm text-hi" title={s.call}>
              {s.call}
            </span>
            <span class="mono ml-auto shrink-0 text-xs text-dim">{s.time + "Z"}</span>
          </div>
          {s.distanceKm !== null && s.bearingDeg !== null ? (
            <div class="mono text-xs text-accent">
              {`${fixed(s.distanceKm, 0)} km · ${compassPoint(s.bearingDeg)} ${fixed(s.bearingDeg, 0)}°`}
            </div>
          ) : null}
          <div class="mt-1 line-clamp-2 text-sm text-hi" style={{ overflowWrap: "anywhere" }}>
            {(s.kind === "message" ? "✉ " : "") + s.text}
          </div>
        </>
      )}
    </div>
  );
}

function Body({ view, onSetUp }: Ftm400TileProps) {
  if (!view.configured) {
    return (
      <SetUpPrompt
        text="Read your FTM-400's COM port: its GPS position and the APRS stations it hears."
        button={platformWords.chooseSerialPort}
        onClick={onSetUp}
      />
    );
  }
  if (view.link !== "online") {
    const opening = view.link === "connecting";
    return <LinkDown word={opening ? "OPENING…" : "OFFLINE"} busy={opening} detail={view.linkDetail} />;
  }
  return (
    <div class="flex flex-1 items-center gap-4 p-3">
      <Gps gps={view.gps} />
      <Newest view={view} />
    </div>
  );
}

function Panel({ view }: { view: Ftm400View }) {
  const stations = view.heard.slice(0, 12);
  return (
    <div class="border-t border-line/60 p-3 text-xs" data-testid="ftm-panel">
      <ul class="max-h-56 overflow-auto">
        {stations.length === 0 ? <li class="text-dim">None yet.</li> : null}
        {stations.map((s) => (
          <li key={s.seq} class="flex items-center gap-2 py-0.5">
            <span class="mono shrink-0 text-dim" style={{ width: "4rem" }}>
              {s.time}
            </span>
            <span class="mono shrink-0 font-semibold text-hi">{s.call}</span>
            {s.distanceKm !== null ? <span class="mono shrink-0 text-accent">{`${fixed(s.distanceKm, 0)} km`}</span> : null}
            <span class="min-w-0 truncate text-mid" title={s.text}>
              {s.text}
            </span>
          </li>
        ))}
      </ul>
      {view.unrecognised.length > 0 ? (
        <details class="mt-2">
          <summary class="cursor-pointer text-dim">{`Other lines from the radio (${view.unrecognised.length} latest)`}</summary>
          <pre class="mono mt-1 max-h-28 overflow-auto rounded bg-bg0 p-2 text-mid" style={{ fontSize: "11px" }}>
            {view.unrecognised.join("\n")}
          </pre>
        </details>
      ) : null}
    </div>
  );
}

export function Ftm400Tile({ view, onSetUp }: Ftm400TileProps) {
  const [open, setOpen] = useState(false);
  const online = view.link === "online";
  return (
    <TileFrame
      title="FTM-400"
      minHeight={TALL_TILE}
      chips={view.port ? <TextChip text={`${view.port} · ${view.baud ?? "—"}`} verbatim mono /> : null}
      right={
        <>
          {view.configured ? <Pill look={linkPill(view.link)} /> : null}
          <SetUpButton label="FTM-400 setup" onClick={onSetUp} />
        </>
      }
    >
      <Body view={view} onSetUp={onSetUp} />
      <div class="flex items-stretch border-t border-line/60">
        <FootCell label="LINES">{view.lines}</FootCell>
        <FootRule />
        <FootCell label="HEARD">{view.heard.length}</FootCell>
        {view.quiet ? (
          <span class="flex items-center px-2">
            <Pill look={{ tone: "warn", text: "Quiet" }} />
          </span>
        ) : null}
        {online ? <ExpandToggle open={open} onToggle={() => setOpen(!open)} show="Show stations" hide="Hide stations" /> : null}
      </div>
      {open && online ? <Panel view={view} /> : null}
    </TileFrame>
  );
}
