// One watched hotspot: its state, frequencies and clock, who is on air now, who was heard
// last on each slot, the list of last calls and the log lines the back end did not
// understand. Every text from the Pi or the air is drawn as text, never as markup.

import type { JSX } from "preact";
import { useRef, useState } from "preact/hooks";
import { ChevronDown } from "lucide-preact";
import { CallsignFlag, callsignHasFlag, type FlagLook } from "../flags";
import { QrzLine } from "../qrz";
import type { HeardCall, HotspotView, LiveCall } from "../types";
import { durationText, hotspotChip, hotspotPill, isActive, isDmrHotspot, liveBadge, notActiveText } from "./badges";
import { heardListRows, lastCall, recentCells, type RecentCell } from "./calls";
import { formatHotspotMHz } from "./frequency";
import { formatOnAirTime } from "./onAirTime";
import { piClockText } from "./piClock";
import { useRecentCellFit } from "./recentFit";
import { useChipFit } from "./chipFit";
import { useMarkOnScreen, usePauseOffscreen } from "../frame/motion";
import { TickingText } from "../shared/TickingText";
import { PathText } from "../shared/PathText";

export interface HotspotCardProps {
  view: HotspotView;
  /** While the view's state is "onAir": ms since the page last received this hotspot's record; else 0. */
  extraOnAirMs: number;
  /** Ms since the page last received this hotspot's record, in every state. */
  sinceUpdateMs: number;
  /** Opens the key set-up screen. */
  onManualKeySetup: () => void;
  /** Opens the key install dialog for the stored hotspot with this id (nothing when none is stored). */
  onInstallKey: (id: string) => void;
  /** Opens the hotspot dialog for the stored hotspot with this id (nothing when none is stored). */
  onEdit: (id: string) => void;
  /** Calls remove_hotspot with this id and applies the returned state. */
  onRemove: (id: string) => void;
}

const RED = "rgb(var(--red))";

/** The header chip's tooltip: the network's detail when there is one, and the chip's whole text. */
export function chipTooltip(chip: string, detail: string | null): string {
  if (!detail) return chip;
  return detail.includes(chip) ? detail : `${chip} · ${detail}`;
}

/** The texts a card draws from its two times: the hotspot's clock and each live call's time. */
export function cardTimeTexts(view: HotspotView, extraOnAirMs: number, sinceUpdateMs: number): string {
  const clock = view.piTime ? piClockText(view.piTime, sinceUpdateMs) : "";
  return [clock, ...view.live.map((call) => formatOnAirTime(call.elapsedMs, extraOnAirMs))].join("\u0000");
}

/** The ids of the cards known to be outside the window: their running times need not be drawn. */
export function offScreenCardIds(doc: Document = document): Set<string> {
  const cards = doc.querySelectorAll<HTMLElement>('[data-hotspot-id][data-on-screen="false"]');
  return new Set(Array.from(cards, (card) => card.dataset.hotspotId ?? ""));
}

const timeTexts = (p: HotspotCardProps) => cardTimeTexts(p.view, p.extraOnAirMs, p.sinceUpdateMs);

/**
 * Whether a card given `next` draws what it drew with `prev`: the same view and actions, and
 * times that show the same texts. The page hands the cards new times four times a second; a
 * card draws again only when one of its texts changes.
 */
export function sameCardDrawing(prev: HotspotCardProps, next: HotspotCardProps): boolean {
  const keys = Object.keys(next) as (keyof HotspotCardProps)[];
  if (keys.length !== Object.keys(prev).length) return false;
  for (const k of keys) {
    if (k !== "extraOnAirMs" && k !== "sinceUpdateMs" && prev[k] !== next[k]) return false;
  }
  return timeTexts(prev) === timeTexts(next);
}

/** Start offsets of the ten equaliser bars, so that no two move in step. */
const EQ_DELAYS = [-0.1, -0.45, -0.7, -0.2, -0.9, -0.55, -0.3, -0.8, -0.6, -0.15];

const BIG_FLAG: FlagLook = { width: 99, height: 66, radius: "0.375rem" };
const LIVE_FLAG: FlagLook = { ...BIG_FLAG, outline: `2px solid ${RED}`, shadow: `0 0 28px -4px ${RED}` };
const LISTENING_FLAG: FlagLook = { ...BIG_FLAG, opacity: 0.4, grayscale: true };

function MovingEqBars() {
  const ref = useRef<HTMLDivElement>(null);
  usePauseOffscreen(ref);
  return (
    <div ref={ref} class="eqbars" aria-hidden="true">
      {EQ_DELAYS.map((delay, i) => (
        <b key={i} style={{ animationDelay: `${delay}s` }} />
      ))}
    </div>
  );
}

function EqBars({ still }: { still: boolean }) {
  if (!still) return <MovingEqBars />;
  return (
    <div class="eqbars still" aria-hidden="true">
      {EQ_DELAYS.map((_, i) => (
        <b key={i} />
      ))}
    </div>
  );
}

const bandStyle: JSX.CSSProperties = {
  background: "linear-gradient(100deg, rgb(var(--red) / 0.16), transparent 75%)",
  boxShadow: `inset 0 0 40px -22px ${RED}`,
};

function LiveBand({ call, dmr, extraOnAirMs, demo }: { call: LiveCall; dmr: boolean; extraOnAirMs: number; demo: boolean }) {
  const badge = (
    <span class="display rounded bg-bad px-2 py-0.5 text-xs font-bold text-bg0">{liveBadge(call, dmr)}</span>
  );
  return (
    <div class="flex items-center gap-4 border-y border-bad/40 px-3.5 py-3" style={bandStyle}>
      <div class="relative shrink-0">
        {callsignHasFlag(call.callsign) ? (
          <>
            <CallsignFlag callsign={call.callsign} look={LIVE_FLAG} />
            <span class="absolute -left-2 -top-2">{badge}</span>
          </>
        ) : (
          badge
        )}
      </div>
      <div class="min-w-0 flex-1">
        <div
          class="display dial-text truncate"
          style={{ fontSize: "30px", fontWeight: 500, lineHeight: 1, letterSpacing: "0.05em" }}
        >
          {call.callsign}
        </div>
        <div class="mt-1.5 truncate text-sm text-hi">
          <span class="mono text-accent">{call.target}</span>
          {call.targetName ? " · " + call.targetName : null}
        </div>
        <QrzLine callsign={call.callsign} demo={demo} />
        <div class="mt-2 flex items-end justify-between gap-4">
          <EqBars still={false} />
          <TickingText
            class="display text-hi"
            style={{ fontSize: "28px", fontWeight: 500, lineHeight: 1, textShadow: "0 0 14px rgb(var(--red) / 0.6)" }}
            text={formatOnAirTime(call.elapsedMs, extraOnAirMs)}
            align="right"
          />
        </div>
      </div>
    </div>
  );
}

function ListeningBand({ last }: { last: HeardCall | null }) {
  return (
    <div class="listening-band flex items-center gap-4 px-3.5 py-3">
      <div class="shrink-0">
        {last ? (
          <CallsignFlag callsign={last.callsign} look={LISTENING_FLAG} />
        ) : (
          <div class="rounded-md bg-line/30" style={{ width: "99px", height: "66px" }} />
        )}
      </div>
      <div class="min-w-0 flex-1">
        <div class="display text-dim" style={{ fontSize: "1.25rem", letterSpacing: "0.2em" }}>
          LISTENING
        </div>
        <div class="mt-2">
          <EqBars still />
        </div>
      </div>
    </div>
  );
}

function RecentCallCell({ cell, divided }: { cell: RecentCell<HeardCall>; divided: boolean }) {
  const call = cell.call;
  const ref = useRef<HTMLDivElement>(null);
  useRecentCellFit(ref, call ? call.callsign : null);
  return (
    <div class={"min-w-0 flex-1 basis-0" + (divided ? " border-l border-bad/20" : "")}>
      <div ref={ref} class="recent-cell">
        <span class="display shrink-0 text-hi" style={{ fontSize: "11px" }} data-part="label">
          {cell.label}
        </span>
        {call ? (
          <>
            {callsignHasFlag(call.callsign) ? (
              <span class="flex shrink-0" data-part="flag">
                <CallsignFlag callsign={call.callsign} />
              </span>
            ) : null}
            <span
              class="display min-w-0 truncate font-bold text-mid"
              style={{ fontSize: "calc(13px * var(--call-scale, 1))" }}
              title={call.callsign}
              data-part="callsign"
              data-testid="recent-callsign"
            >
              {call.callsign}
            </span>
            <span class="mono ml-auto shrink-0 text-dim" style={{ fontSize: "11px" }} data-part="time">
              {call.time.slice(0, 5)}
            </span>
          </>
        ) : (
          <span class="text-xs text-dim">—</span>
        )}
      </div>
    </div>
  );
}

function ExpandButton({ expanded, onToggle }: { expanded: boolean; onToggle: () => void }) {
  const label = expanded ? "Hide last heard" : "Show last heard";
  return (
    <button
      type="button"
      class="group flex w-9 shrink-0 items-center justify-center self-stretch border-l border-bad/20 py-2 text-dim hover:bg-bad/10 hover:text-hi"
      aria-label={label}
      title={label}
      aria-expanded={expanded}
      onClick={onToggle}
    >
      <ChevronDown
        size={16}
        class="transition-transform"
        style={{ transform: expanded ? "rotate(180deg)" : "none" }}
        aria-hidden="true"
      />
    </button>
  );
}

function HeardList({
  view,
  showLines,
  onToggleLines,
}: {
  view: HotspotView;
  showLines: boolean;
  onToggleLines: () => void;
}) {
  const rows = heardListRows(view.heard);
  return (
    <div class="border-t border-line/60 px-2.5 py-1.5">
      <div class="small-label flex items-center">
        <span>Last heard</span>
        <span class="flex-1" />
        {view.unrecognised > 0 ? (
          <button type="button" class="normal-case tracking-normal hover:text-hi" onClick={onToggleLines}>
            {view.unrecognised + " lines not understood"}
          </button>
        ) : null}
      </div>
      {showLines ? (
        <pre class="mono mt-1 max-h-32 overflow-auto rounded bg-bg0 p-2 text-mid" style={{ fontSize: "11px" }}>
          {view.lastUnrecognised.join("\n")}
        </pre>
      ) : null}
      {rows.length === 0 ? (
        <div class="mt-1 text-xs text-dim">Nobody heard yet.</div>
      ) : (
        <ul class="mt-1 max-h-60 overflow-auto">
          {rows.map((call) => (
            <li
              key={call.seq}
              class="flex items-center gap-2 py-0.5 text-xs"
              style={call.fragment ? { opacity: 0.45 } : undefined}
            >
              <span class="mono w-14 shrink-0 text-dim">{call.time}</span>
              <CallsignFlag callsign={call.callsign} />
              <span class="mono min-w-0 truncate font-semibold text-hi">{call.callsign}</span>
              <span class="mono min-w-0 truncate text-accent">{call.target}</span>
              {call.targetName ? <span class="min-w-0 truncate text-mid">{call.targetName}</span> : null}
              <span class="flex-1" />
              <span class="mono shrink-0 text-dim">{durationText(call.durationS)}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function HotspotCard(props: HotspotCardProps) {
  const { view, extraOnAirMs, sinceUpdateMs } = props;
  const [menuOpen, setMenuOpen] = useState(false);
  const [removeArmed, setRemoveArmed] = useState(false);
  const [expanded, setExpanded] = useState(false);
  const [showLines, setShowLines] = useState(false);
  const root = useRef<HTMLElement>(null);
  useMarkOnScreen(root);

  const dmr = isDmrHotspot(view);
  const chip = hotspotChip(view);
  const active = isActive(view);
  const pill = hotspotPill(view.state);
  const showClock = view.piTime !== null && view.piTime !== undefined && view.link === "online";
  const chipTitle = chip !== null ? chipTooltip(chip, view.networkDetail) : "";
  const header = useRef<HTMLElement>(null);
  useChipFit(header, chip, view.name);

  const expand = <ExpandButton expanded={expanded} onToggle={() => setExpanded(!expanded)} />;

  return (
    <section ref={root} class="card" aria-label={view.name} data-hotspot-id={view.id}>
      <header ref={header} class="flex items-center gap-2">
        <h2 class="label card-name" title={chip !== null ? `${view.name} · ${chipTitle}` : view.name}>
          <span class="truncate">{view.name}</span>
        </h2>
        {chip !== null ? (
          <span class="chip card-chip" title={chipTitle}>
            <span class="truncate">{chip}</span>
          </span>
        ) : null}
        <span class="flex-1" />
        {showClock ? (
          <TickingText
            class="mono shrink-0 text-xs text-mid"
            title={view.host + " · the hotspot's own clock"}
            text={piClockText(view.piTime as string, sinceUpdateMs)}
          />
        ) : null}
        <span class="pill shrink-0" data-tone={pill.tone}>
          {pill.text}
        </span>
        {!view.demo ? (
          <div class="relative shrink-0">
            <button
              type="button"
              class="btn btn-ghost h-6 px-2"
              aria-label="Hotspot menu"
              aria-expanded={menuOpen}
              onClick={() => {
                setMenuOpen(!menuOpen);
                setRemoveArmed(false);
              }}
            >
              {"\u22ef"}
            </button>
            {menuOpen ? (
              <div class="absolute right-0 top-7 z-20 flex w-28 flex-col border border-line bg-bg1 shadow-lg">
                <button
                  type="button"
                  class="btn btn-ghost justify-start"
                  onClick={() => {
                    setMenuOpen(false);
                    props.onEdit(view.id);
                  }}
                >
                  Edit
                </button>
                {removeArmed ? (
                  <button
                    type="button"
                    class="btn justify-start border-bad text-bad"
                    onClick={() => props.onRemove(view.id)}
                  >
                    Sure?
                  </button>
                ) : (
                  <button type="button" class="btn btn-ghost justify-start" onClick={() => setRemoveArmed(true)}>
                    Remove
                  </button>
                )}
              </div>
            ) : null}
          </div>
        ) : null}
      </header>

      <div class="flex flex-col gap-2 p-2.5">
        <div class="display flex items-baseline gap-5 text-xs text-dim" title={view.host}>
          <span>
            {"TX "}
            <span class="dial-text" style={{ fontSize: "17px" }}>
              {formatHotspotMHz(view.txHz)}
            </span>
          </span>
          <span>
            {"RX "}
            <span class="dial-text" style={{ fontSize: "17px" }}>
              {formatHotspotMHz(view.rxHz)}
            </span>
          </span>
          <span>MHz</span>
        </div>

        {!active ? (
          <div class="flex min-h-[132px] flex-col justify-center rounded bg-bg2/50 px-3 text-sm text-warn">
            <div>{notActiveText(view)}</div>
            {notActiveText(view) === "Offline" && view.linkDetail ? (
              <div class="long-text pl-2 text-xs text-mid" title={view.linkDetail}>
                <PathText text={view.linkDetail} />
              </div>
            ) : null}
          </div>
        ) : null}

        {view.authFailed ? (
          <div class="flex items-center gap-2 rounded border border-warn/40 bg-warn/10 px-2.5 py-1.5 text-xs">
            <span class="min-w-0 flex-1">This PC is not yet allowed to log in.</span>
            <button type="button" class="btn btn-ghost h-6 shrink-0" onClick={props.onManualKeySetup}>
              Manual
            </button>
            <button type="button" class="btn btn-primary h-6 shrink-0" onClick={() => props.onInstallKey(view.id)}>
              Install key
            </button>
          </div>
        ) : null}
      </div>

      {active ? (
        <>
          <div class="flex min-h-[156px] flex-col justify-center">
            {view.live.length > 0 ? (
              view.live.map((call, i) => (
                <LiveBand
                  key={`${call.mode}:${call.slot ?? "-"}:${i}`}
                  call={call}
                  dmr={dmr}
                  extraOnAirMs={extraOnAirMs}
                  demo={view.demo}
                />
              ))
            ) : (
              <ListeningBand last={lastCall(view.heard)} />
            )}
          </div>
          <div class="flex items-stretch border-t border-bad/25" style={{ fontSize: "13px" }}>
            {recentCells(view.heard, view.live, dmr).map((cell) => (
              <RecentCallCell key={cell.label} cell={cell} divided={cell.label === "LAST"} />
            ))}
            {expand}
          </div>
        </>
      ) : (
        <div class="flex justify-end border-t border-line/60">{expand}</div>
      )}

      {expanded ? <HeardList view={view} showLines={showLines} onToggleLines={() => setShowLines(!showLines)} /> : null}
    </section>
  );
}
