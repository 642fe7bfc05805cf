// The health of every hotspot's Pi: temperature, load, memory and disk as bars, and uptime.

import { TileFrame } from "../tiles/TileFrame";
import type { HotspotView } from "../types";
import { barFill, formatUptime, healthBars, type HealthBarSpec } from "./format";

const TALL_TILE = "17.2rem";

export function HealthBar({ label, value, pct, warn, bad }: HealthBarSpec) {
  const fill = barFill(pct, warn, bad);
  const colour = `rgb(var(${fill.colour}))`;
  return (
    <div class="min-w-0 flex-1" data-testid={`bar-${label}`}>
      <div class="flex items-baseline justify-between gap-1">
        <span class="small-label">{label}</span>
        <span class="mono text-xs">{value}</span>
      </div>
      <div class="mt-1 rounded-full bg-line/50" style={{ height: "6px" }}>
        <div
          class="h-full rounded-full"
          data-colour={fill.colour}
          style={{
            width: `${fill.width}%`,
            background: colour,
            boxShadow: pct === null ? undefined : `0 0 8px ${colour}`,
            transition: "width 0.4s",
          }}
        />
      </div>
    </div>
  );
}

function PiRow({ view }: { view: HotspotView }) {
  const online = view.link === "online";
  const dot = online ? "rgb(var(--green))" : "rgb(var(--amber))";
  return (
    <div class="flex flex-1 flex-col justify-center gap-2 px-3 py-2" data-testid="pi-row">
      <div class="flex items-center gap-2">
        <span
          class="inline-block shrink-0 rounded-full"
          style={{ width: "8px", height: "8px", background: dot, boxShadow: `0 0 8px ${dot}` }}
        />
        <span class="display min-w-0 truncate text-sm" style={{ letterSpacing: "0.08em" }}>
          {view.name}
        </span>
        <span class="flex-1" />
        <span class="mono shrink-0 text-xs text-mid">{"up " + formatUptime(view.health?.uptimeS)}</span>
      </div>
      {view.health && online ? (
        <div class="flex gap-3">
          {healthBars(view.health).map((b) => (
            <HealthBar key={b.label} {...b} />
          ))}
        </div>
      ) : (
        <div class="text-xs text-dim">{online ? "Waiting for the first reading…" : "Not connected."}</div>
      )}
    </div>
  );
}

export function HealthTile({ hotspots }: { hotspots: HotspotView[] }) {
  const n = hotspots.length;
  return (
    <TileFrame
      title="Pi health"
      minHeight={TALL_TILE}
      right={<span class="mono text-xs text-dim">{`${n} ${n === 1 ? "Pi" : "Pis"}`}</span>}
    >
      {n === 0 ? (
        <div class="flex flex-1 items-center justify-center p-4 text-sm text-mid">Add a hotspot to see its health.</div>
      ) : (
        <div class="flex flex-1 flex-col divide-y divide-line/60">
          {hotspots.map((h) => (
            <PiRow key={h.id} view={h} />
          ))}
        </div>
      )}
    </TileFrame>
  );
}
