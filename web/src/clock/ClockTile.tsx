// The ham clock: UTC time and date, day of the year, the UTC day with the station's daylight,
// local time, sunrise and sunset, and the station map. The tile also edits the locator.

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { pageIsHidden, useOnScreen, usePauseOffscreen } from "../frame/motion";
import { TickingText } from "../shared/TickingText";
import { TileFrame } from "../tiles/TileFrame";
import { two } from "../shared/numbers";
import { gridToPosition, positionOf, saveGrid, useGrid } from "./locator";
import { StationMap } from "./StationMap";
import { dayOfYear, daylightPieces, isDaytime, nowPlace, sunEventTime } from "./sun";

const TALL_TILE = "17.2rem";

const UTC_DATE = new Intl.DateTimeFormat("en-GB", {
  weekday: "short",
  day: "numeric",
  month: "short",
  year: "numeric",
  timeZone: "UTC",
});

export const utcClock = (d: Date) => `${two(d.getUTCHours())}:${two(d.getUTCMinutes())}:${two(d.getUTCSeconds())}`;
const localHm = (ms: number) => {
  const d = new Date(ms);
  return `${two(d.getHours())}:${two(d.getMinutes())}`;
};

// Made once: a formatter is costly to build and the tile draws four times a second.
const ZONE = new Intl.DateTimeFormat("en-GB", { timeZoneName: "short" });

function zoneName(d: Date): string {
  try {
    return ZONE.formatToParts(d).find((p) => p.type === "timeZoneName")?.value ?? "";
  } catch {
    return "";
  }
}

function DayBar({ now, rise, set }: { now: number; rise: number | null; set: number | null }) {
  return (
    <div class="relative mt-5" style={{ height: "6px" }} title="UTC day: night and day" data-testid="day-bar">
      <div class="absolute inset-0 rounded-full bg-line/50" />
      {daylightPieces(rise, set).map(([from, to]) => (
        <div
          key={from}
          class="absolute top-0 h-full bg-warn/60"
          data-testid="daylight"
          style={{ left: `${from}%`, width: `${to - from}%` }}
        />
      ))}
      <div
        class="absolute bg-accent"
        data-testid="now-marker"
        style={{
          // In tenths of a per cent: the marker moves (and is laid out again) every 86 s, not every second.
          left: `calc(${Math.round(nowPlace(now) * 10) / 10}% - 2px)`,
          top: "-4px",
          width: "4px",
          height: "14px",
          boxShadow: "0 0 8px rgb(var(--accent))",
        }}
      />
    </div>
  );
}

function LocatorEditor({ grid }: { grid: string }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(grid);
  const input = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => {
    if (editing) input.current?.focus();
  }, [editing]);

  const commit = () => {
    if (done.current) return;
    done.current = true;
    const next = text.trim().toUpperCase();
    if (gridToPosition(next) !== null) saveGrid(next);
    setEditing(false);
  };

  if (!editing) {
    return (
      <button
        type="button"
        class="mono rounded px-1 text-xs text-hi hover:bg-accent/10"
        title="Your grid square: click to change"
        onClick={() => {
          setText(grid);
          done.current = false;
          setEditing(true);
        }}
      >
        {grid}
      </button>
    );
  }
  return (
    <input
      ref={input}
      class="mono w-16 rounded border border-line bg-bg0 px-1 text-center text-xs uppercase text-hi focus:border-accent"
      maxLength={6}
      aria-label="Your grid locator"
      value={text}
      onInput={(e) => setText((e.target as HTMLInputElement).value.slice(0, 6))}
      onKeyDown={(e) => {
        if (e.key === "Enter") commit();
      }}
      onBlur={commit}
    />
  );
}

export function ClockTile() {
  const [now, setNow] = useState(() => Date.now());
  // The clock ticks only while the tile is in the window; back in it, it shows the time before
  // the engine paints (a layout effect).
  const tile = useRef<HTMLElement>(null);
  const onScreen = useOnScreen(tile);
  useLayoutEffect(() => {
    if (!onScreen) return;
    setNow(Date.now());
    const timer = setInterval(() => pageIsHidden() || setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [onScreen]);
  const grid = useGrid();
  const pos = positionOf(grid);
  // The map's ping stops while the map is out of the window.
  const mapBox = useRef<HTMLDivElement>(null);
  usePauseOffscreen(mapBox);

  const date = new Date(now);
  const rise = sunEventTime(now, pos.lat, pos.lon, true);
  const set = sunEventTime(now, pos.lat, pos.lon, false);
  const day = isDaytime(now, rise, set);

  return (
    <TileFrame
      sectionRef={tile}
      title="Ham clock"
      minHeight={TALL_TILE}
      chips={<span class="chip">UTC</span>}
      right={
        day === null ? null : (
          <span class="pill" data-tone={day ? "warn" : "dim"}>
            {day ? "Day" : "Night"}
          </span>
        )
      }
    >
      <div class="flex flex-1 items-center gap-3 px-3 py-2">
        <div class="min-w-0 flex-1">
          <div class="display dial-text" style={{ fontSize: "34px", lineHeight: 1.1 }} data-testid="utc-time">
            <TickingText text={utcClock(date)} />
          </div>
          <div class="text-xs uppercase text-mid" style={{ letterSpacing: "0.12em" }} data-testid="utc-date">
            {UTC_DATE.format(date).toUpperCase()}
          </div>
          <div class="text-xs text-dim" data-testid="day-of-year">
            {"DAY " + dayOfYear(now)}
          </div>
          <DayBar now={now} rise={rise} set={set} />
        </div>
        <div class="shrink-0" style={{ height: "11.8rem", width: "11rem" }} ref={mapBox}>
          <StationMap lat={pos.lat} lon={pos.lon} now={now} />
        </div>
      </div>
      {/* Each part keeps its words on one line; short of room, the last part goes on a line of
          its own rather than a time being broken. */}
      <div class="flex flex-wrap items-center border-t border-line/60" style={{ fontSize: "13px" }}>
        <div class="flex items-baseline gap-2 whitespace-nowrap px-3 py-2">
          <span class="display text-accent" style={{ fontSize: "11px" }}>
            LOCAL
          </span>
          <span class="font-bold">{localHm(now)}</span>
          <span class="text-xs text-dim">{zoneName(date)}</span>
        </div>
        <span class="w-px self-stretch bg-line/60" />
        <div class="flex items-baseline gap-2 whitespace-nowrap px-3 py-2" data-testid="sun-times">
          <span class="display text-accent" style={{ fontSize: "11px" }}>
            SUN
          </span>
          <span>{"↑ " + (rise === null ? "—" : localHm(rise))}</span>
          <span>{"↓ " + (set === null ? "—" : localHm(set))}</span>
        </div>
        <span class="w-px self-stretch bg-line/60" />
        <div class="px-3 py-2">
          <LocatorEditor grid={grid} />
        </div>
      </div>
    </TileFrame>
  );
}
