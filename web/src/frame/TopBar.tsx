// The bar across the top: logo and build, the operator's callsign and two clocks on wide
// windows, the update notice, the demo switch, "Reconnect all" and the theme chips.

import { useEffect, useRef, useState } from "preact/hooks";
import { CallsignFlag } from "../flags";
import { useTickingText } from "../shared/TickingText";
import { ClockReadout } from "./ClockReadout";
import { pageIsHidden } from "./motion";
import { localClockText, utcClockText, zoneShortName } from "./clocks";
import { THEMES, type Theme } from "./theme";
import { CENTRE_HIDDEN, CENTRE_NO_CALLSIGN, CENTRE_NO_LOCAL, useTopBarFit } from "./topBarFit";

export interface TopBarProps {
  version: string;
  demo: boolean;
  onDemo: (on: boolean) => void;
  onRetry: () => void;
  theme: Theme;
  onTheme: (theme: Theme) => void;
  callsign: string | null;
  onCallsign: () => void;
  updateTo: string | null;
  onAbout: () => void;
}

export function TopBar(props: TopBarProps) {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => pageIsHidden() || setNow(new Date()), 1000);
    return () => clearInterval(timer);
  }, []);

  const utc = utcClockText(now);
  const { callsign } = props;
  const bar = useRef<HTMLElement>(null);
  const left = useRef<HTMLDivElement>(null);
  const centre = useRef<HTMLDivElement>(null);
  const right = useRef<HTMLDivElement>(null);
  // The compact clock is the last item of the row: its box keeps one size, so that its ticking
  // never moves the other items (see shared/TickingText.tsx).
  const compactUtc = useRef<HTMLDivElement>(null);
  const compactUtcText = useRef<HTMLSpanElement>(null);
  useTickingText(compactUtc, compactUtcText, utc, props.theme);
  const fit = useTopBarFit(
    { bar, left, centre, right },
    [props.theme, callsign ?? "", props.updateTo ?? "", String(props.demo)].join("\u0000"),
  );
  const level = fit.level;
  const small = level > 0;

  return (
    <header class="topbar" ref={bar} data-compact={String(fit.compact)}>
      <div class="logo" aria-hidden="true">
        Z
      </div>
      <div class="flex shrink-0 flex-col leading-tight" ref={left}>
        <span class="app-name">HARNWICK</span>
        <span class="mono text-mid" style={{ fontSize: "11px" }}>
          build {props.version}
        </span>
      </div>

      <div
        class={
          "pointer-events-none absolute inset-0 hidden items-center justify-center" +
          (level < CENTRE_HIDDEN ? " 3xl:flex" : "")
        }
        data-testid="centre-group"
        data-level={level}
      >
        <div class={"pointer-events-auto flex items-center " + (small ? "gap-3" : "gap-6")} ref={centre}>
          {level < CENTRE_NO_CALLSIGN && (
          <button
            type="button"
            class="flex cursor-pointer items-center gap-2 rounded border-0 bg-transparent px-2 py-1 text-hi hover:bg-accent/10"
            title={callsign ? "Your callsign (click to change)" : "Set your callsign"}
            onClick={props.onCallsign}
          >
            {callsign ? (
              <>
                <CallsignFlag callsign={callsign} />
                <span
                  class="display dial-text"
                  style={{ fontSize: small ? "15px" : "18px", fontWeight: 600, letterSpacing: "0.08em" }}
                >
                  {callsign}
                </span>
              </>
            ) : (
              <span class="chip">Set your callsign</span>
            )}
          </button>
          )}
          <ClockReadout label="UTC" value={utc} small={small} />
          {level < CENTRE_NO_LOCAL && (
            <ClockReadout label={zoneShortName(now)} value={localClockText(now)} caption="Local" small={small} />
          )}
        </div>
      </div>

      <div class="flex-1" />
      <div class="topbar-items" ref={right}>

      {props.updateTo !== null && (
        <button
          type="button"
          class="pill topbar-notice cursor-pointer"
          data-tone="accent"
          title="A newer build is on the website"
          onClick={props.onAbout}
        >
          Update available {props.updateTo}
        </button>
      )}
      {props.demo && (
        <span class="pill topbar-notice" data-tone="warn" data-give-way="first" title="Demo data, nothing is connected">
          Demo data, nothing is connected
        </span>
      )}
      <button
        type="button"
        class="chip"
        data-on={String(props.demo)}
        aria-pressed={props.demo}
        onClick={() => props.onDemo(!props.demo)}
      >
        Demo mode
      </button>
      <button type="button" class="btn" onClick={props.onRetry}>
        Reconnect all
      </button>
      <div class="flex items-center gap-1" role="group" aria-label="Theme">
        {THEMES.map((t) => (
          <button
            key={t}
            type="button"
            class="chip"
            data-on={String(props.theme === t)}
            aria-pressed={props.theme === t}
            onClick={() => props.onTheme(t)}
          >
            {t}
          </button>
        ))}
      </div>
      <div
        class={"flex shrink-0 items-baseline justify-end" + (level < CENTRE_HIDDEN ? " 3xl:hidden" : "")}
        title="UTC"
        data-testid="compact-utc"
        ref={compactUtc}
      >
        <span
          class="display dial-text tabular-nums"
          style={{ fontSize: "13px", fontWeight: 500, letterSpacing: "0.04em" }}
          ref={compactUtcText}
        />
        <span class="ml-1 text-mid" style={{ fontSize: "10px" }}>
          UTC
        </span>
      </div>
      </div>
    </header>
  );
}
