// The weather at the station: asked of the Open-Meteo service for the centre of the locator
// every ten minutes (fixed demo values in demo mode), shown with the WMO code's icon.

import { useEffect, useRef, useState } from "preact/hooks";
import type { ComponentChildren } from "preact";
import {
  ArrowUp,
  Cloud,
  CloudDrizzle,
  CloudFog,
  CloudLightning,
  CloudRain,
  CloudSnow,
  CloudSun,
  Moon,
  Sun,
} from "lucide-preact";
import { TileFrame } from "../tiles/TileFrame";
import { positionOf, useGrid } from "../clock/locator";
import { compassPoint } from "../shared/compass";
import { fixed, two } from "../shared/numbers";
import { DEMO_READING, EVERY_MS, fetchWeather, isOld, weatherKind, type WeatherIcon, type WeatherReading } from "./weather";

const TALL_TILE = "17.2rem";

const ICONS: Record<WeatherIcon, typeof Sun> = {
  sun: Sun,
  "sun-cloud": CloudSun,
  cloud: Cloud,
  fog: CloudFog,
  drizzle: CloudDrizzle,
  rain: CloudRain,
  snow: CloudSnow,
  lightning: CloudLightning,
  moon: Moon,
};

const deg = (v: number | null) => `${fixed(v, 0)}°`;
const orDash = (v: number | null, text: string) => (v === null ? "—" : text);

function Reading({ r }: { r: WeatherReading }) {
  const kind = weatherKind(r.code, r.day);
  const Icon = ICONS[kind.icon];
  const rain = orDash(r.rain, `${fixed(r.rain, 1)} mm`) + (r.rainChance !== null ? ` · ${r.rainChance}%` : "");
  // Each cell: its label, its value, and an icon before the value.
  const cells: Array<[string, string, ComponentChildren?]> = [
    [
      "Wind",
      `${fixed(r.wind, 0)} mph ${r.dir !== null ? compassPoint(r.dir) : "—"}`,
      r.dir !== null ? (
        <ArrowUp
          size={12}
          class="shrink-0 text-accent"
          style={{ transform: `rotate(${(r.dir + 180) % 360}deg)` }}
          data-testid="wind-arrow"
          aria-hidden="true"
        />
      ) : null,
    ],
    ["Gusts", `${fixed(r.gust, 0)} mph`],
    ["Rain", rain],
    ["Humidity", orDash(r.humidity, `${r.humidity}%`)],
    ["Pressure", orDash(r.pressure, `${fixed(r.pressure, 0)} hPa`)],
    ["Cloud", orDash(r.cloud, `${r.cloud}%`)],
  ];
  return (
    <div class="flex flex-1 items-center gap-4 p-3">
      <div class="shrink-0">
        <div class="flex items-center gap-2">
          <span data-testid="weather-icon" data-icon={kind.icon} class="text-accent">
            <Icon size={44} strokeWidth={1.4} style={{ filter: "drop-shadow(0 0 10px rgb(var(--accent) / 0.7))" }} aria-hidden="true" />
          </span>
          <span class="display dial-text" style={{ fontSize: "44px", lineHeight: 1 }} data-testid="weather-temp">
            {deg(r.temp)}
          </span>
        </div>
        <div class="mt-1 text-sm text-hi" data-testid="weather-text">
          {kind.text}
        </div>
        <div class="text-xs text-mid" data-testid="weather-feels">
          {`Feels ${deg(r.feels)} · H ${deg(r.hi)} L ${deg(r.lo)}`}
        </div>
      </div>
      <dl class="m-0 grid min-w-0 flex-1 grid-cols-2 gap-x-3 gap-y-2">
        {cells.map(([label, value, icon]) => (
          <div key={label} class="min-w-0">
            <dt class="small-label">{label}</dt>
            {/* A value too long for its column ends in an ellipsis, its tooltip holds it whole. */}
            <dd
              class="mono m-0 flex min-w-0 items-center gap-1 text-xs"
              data-testid={`weather-${label.toLowerCase()}`}
              title={value}
            >
              {icon}
              <span class="min-w-0 truncate">{value}</span>
            </dd>
          </div>
        ))}
      </dl>
    </div>
  );
}

export function WeatherTile({ demo }: { demo: boolean }) {
  const grid = useGrid();
  const [reading, setReading] = useState<WeatherReading | null>(demo ? DEMO_READING : null);
  const [failure, setFailure] = useState<string | null>(null);
  const wasDemo = useRef(demo);

  useEffect(() => {
    const leavingDemo = wasDemo.current && !demo;
    wasDemo.current = demo;
    if (demo) {
      setReading(DEMO_READING);
      setFailure(null);
      return;
    }
    if (leavingDemo) setReading(null);
    let cancelled = false;
    const pos = positionOf(grid);
    const run = () => {
      void fetchWeather(pos.lat, pos.lon).then((result) => {
        if (cancelled) return;
        if (result.ok) {
          setReading(result.reading);
          setFailure(null);
        } else {
          setFailure(result.message);
        }
      });
    };
    run();
    const timer = setInterval(run, EVERY_MS);
    return () => {
      cancelled = true;
      clearInterval(timer);
    };
  }, [grid, demo]);

  const old = reading !== null && isOld(reading, demo, Date.now());
  const pill =
    failure !== null || old ? (
      <span class="pill" data-tone="warn" title={failure ?? "Last update was a while ago"} data-testid="weather-pill">
        {reading !== null ? "Old" : "Offline"}
      </span>
    ) : null;
  const at = reading !== null && !demo ? new Date(reading.at) : null;

  return (
    <TileFrame title="Weather" minHeight={TALL_TILE} chips={<span class="chip mono">{grid}</span>} right={pill}>
      {reading !== null ? (
        <Reading r={reading} />
      ) : (
        <div class="flex flex-1 items-center justify-center p-4 text-center text-sm text-mid">
          {failure !== null ? "Cannot reach the weather service. Needs the internet." : "Loading…"}
        </div>
      )}
      <div class="flex items-center border-t border-line/60 px-3 py-1.5 text-dim" style={{ fontSize: "11px" }}>
        <span data-testid="weather-credit">{(demo ? "Demo weather" : "Open-Meteo") + " · for " + grid}</span>
        <span class="flex-1" />
        {at !== null ? <span class="mono">{`${two(at.getHours())}:${two(at.getMinutes())}`}</span> : null}
      </div>
    </TileFrame>
  );
}
