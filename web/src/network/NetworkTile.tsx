// The network tile: pings the hosts the station depends on and shows each one's latest time,
// a strip of its last ten answers and, on request, its statistics.

import { Fragment } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { pageApi } from "../api";
import { insideShell } from "../bridge";
import { useOnScreen } from "../frame/motion";
import { TickingText } from "../shared/TickingText";
import { TileFrame } from "../tiles/TileFrame";
import { ExpandToggle, FootCell, FootRule } from "../shared/TileParts";
import type { HotspotView, MeshcoreView } from "../types";
import {
  MAX_SAMPLES,
  STRIP,
  addSample,
  formatMs,
  pingColour,
  pingStats,
  pingSummary,
  pingTargets,
  type PingSample,
  type PingTarget,
} from "./ping";
import { startPingSchedule } from "./schedule";

export interface NetworkTileProps {
  hotspots: HotspotView[];
  meshcore: MeshcoreView;
  demo: boolean;
}

const TALL_TILE = "17.2rem";
const colour = (s: PingSample | null | undefined) => `rgb(var(${pingColour(s)}))`;

function latestText(s: PingSample | undefined): string {
  if (!s) return "…";
  return s.ok ? `${formatMs(s.ms)} ms` : "no reply";
}

function Row({ row, samples }: { row: PingTarget; samples: PingSample[] }) {
  const latest = samples.at(-1);
  const strip = samples.slice(-STRIP);
  return (
    <li class="flex items-center gap-2 px-3 py-1" title={`${row.group} · ${row.host}`} data-testid="ping-row">
      <span
        class="inline-block shrink-0 rounded-full"
        style={{ width: "10px", height: "10px", background: colour(latest), boxShadow: `0 0 8px ${colour(latest)}` }}
      />
      <span class="shrink-0 truncate" style={{ width: "6rem", fontSize: "13px" }}>
        {row.name}
      </span>
      <span class="mono min-w-0 flex-1 truncate text-dim" style={{ fontSize: "11px" }}>
        {row.host}
      </span>
      <span class="mono shrink-0 text-right text-xs" style={{ width: "3.5rem", color: colour(latest) }} data-testid="ping-latest">
        <TickingText text={latestText(latest)} align="right" />
      </span>
      <span class="flex shrink-0" style={{ gap: "3px" }} data-testid="ping-strip">
        {Array.from({ length: STRIP }, (_, i) => {
          const s = strip[i - (STRIP - strip.length)];
          return (
            <span
              key={i}
              class="inline-block rounded-full"
              data-colour={s ? pingColour(s) : "none"}
              style={{ width: "8px", height: "8px", background: colour(s), opacity: s ? 1 : 0.35 }}
            />
          );
        })}
      </span>
    </li>
  );
}

/**
 * The statistics table. Its columns have set widths, so that no text from the back end can
 * make it wider than the tile: names are cut with an ellipsis, the details wrap (four lines at
 * most) and each carries its whole text as a tooltip. In a narrow tile the details go on a
 * line of their own under each device's figures (see styles.css).
 */
function Details({ rows, samples }: { rows: PingTarget[]; samples: Map<string, PingSample[]> }) {
  const cut = "overflow-hidden text-ellipsis whitespace-nowrap";
  return (
    <div class="ping-details border-t border-line/60 p-3" data-testid="ping-details">
      <table class="ping-table border-collapse text-xs">
        <thead>
          <tr class="small-label">
            <th class={`text-left font-semibold ${cut}`}>Device</th>
            {["Avg", "Min", "Max", "Jitter", "Loss"].map((h) => (
              <th key={h} class={`ping-${h.toLowerCase()} px-1 text-right font-semibold ${cut}`}>
                {h}
              </th>
            ))}
            <th class={`ping-info pl-2 text-left font-semibold ${cut}`}>Details</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row, i) => {
            const list = samples.get(row.host) ?? [];
            const st = pingStats(list);
            const info = row.info.join(" · ");
            return (
              <Fragment key={i}>
                <tr class="border-t border-line/40 align-top">
                  <td class="py-1">
                    <div class={cut} title={row.name}>
                      {row.name}
                    </div>
                    <div class={`uppercase text-dim ${cut}`} style={{ fontSize: "10px", letterSpacing: "0.1em" }}>
                      {row.group}
                    </div>
                  </td>
                  {[st.avg, st.min, st.max, st.jitter].map((v, j) => (
                    <td key={j} class="mono px-1 py-1 text-right">
                      {formatMs(v)}
                    </td>
                  ))}
                  <td class={`mono px-1 py-1 text-right ${st.loss > 0 ? "text-warn" : ""}`}>
                    {list.length ? `${st.loss}%` : "—"}
                  </td>
                  <td class="ping-info py-1 pl-2 text-mid">
                    <div class="long-text" title={info}>
                      {info}
                    </div>
                  </td>
                </tr>
                <tr class="ping-info-line">
                  <td colSpan={6} class="pb-1 text-mid">
                    <div class="long-text" title={info}>
                      {info}
                    </div>
                  </td>
                </tr>
              </Fragment>
            );
          })}
        </tbody>
      </table>
      <p class="m-0 mt-2 text-dim" style={{ fontSize: "11px" }}>
        {`Times in milliseconds over the last ${MAX_SAMPLES} pings. Green under 60 ms, amber under 160 ms, red slower or no reply.`}
      </p>
    </div>
  );
}

export function NetworkTile({ hotspots, meshcore, demo }: NetworkTileProps) {
  const rows = pingTargets(hotspots, meshcore);
  const hosts = rows.map((r) => r.host);
  const hostsKey = hosts.join("|");
  const hostsNow = useRef(hosts);
  hostsNow.current = hosts;
  const samples = useRef(new Map<string, PingSample[]>());
  const counter = useRef({ k: 0 });
  const [, setVersion] = useState(0);
  const [open, setOpen] = useState(false);
  // Answers are kept all the time but drawn only while the tile is in the window; the drawing
  // that its coming back causes shows the latest of them.
  const tile = useRef<HTMLElement>(null);
  const onScreen = useOnScreen(tile);
  const onScreenNow = useRef(onScreen);
  onScreenNow.current = onScreen;

  useEffect(() => {
    return startPingSchedule({
      hosts: hostsNow.current,
      demo,
      local: demo || !insideShell(),
      counter: counter.current,
      ping: (hosts) => pageApi.pingHosts(hosts),
      add: (host, sample) => {
        addSample(samples.current, host, sample);
        if (onScreenNow.current) setVersion((v) => v + 1);
      },
    });
  }, [hostsKey, demo]);

  const summary = pingSummary(rows, samples.current);
  const tone = summary.up === summary.reporting ? "ok" : summary.up === 0 ? "bad" : "warn";

  return (
    <TileFrame
      sectionRef={tile}
      title="Network"
      minHeight={TALL_TILE}
      chips={<span class="chip mono">ping</span>}
      right={
        summary.reporting > 0 ? (
          <span class="pill" data-tone={tone} data-testid="ping-summary">
            {`${summary.up} of ${summary.reporting} up`}
          </span>
        ) : null
      }
    >
      <ul class="m-0 flex-1 list-none py-1 pl-0">
        {rows.map((row, i) => (
          <Row key={i} row={row} samples={samples.current.get(row.host) ?? []} />
        ))}
      </ul>
      <div class="flex items-stretch border-t border-line/60">
        <FootCell label="AVG">{summary.avg === null ? "—" : `${formatMs(summary.avg)} ms`}</FootCell>
        <FootRule />
        <FootCell label="EVERY">{`${demo ? 2 : 5} s`}</FootCell>
        <ExpandToggle open={open} onToggle={() => setOpen(!open)} show="Show details" hide="Hide details" />
      </div>
      {open ? <Details rows={rows} samples={samples.current} /> : null}
    </TileFrame>
  );
}
