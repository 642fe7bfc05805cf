// Small pieces several tiles draw: the link pill, the expand toggle at the end of a foot row,
// the set-up button of a header and a labelled foot cell.

import type { ComponentChildren } from "preact";
import { ChevronDown, SlidersHorizontal } from "lucide-preact";
import type { LinkState } from "../types";

export type Tone = "ok" | "accent" | "warn" | "bad" | "dim";

export interface PillLook {
  tone: Tone;
  text: string;
}

/** "online" is ok, "connecting" dim, anything else (unknown included) reads as offline. */
export function linkPill(link: LinkState | string): PillLook {
  if (link === "online") return { tone: "ok", text: "Online" };
  if (link === "connecting") return { tone: "dim", text: "Connecting" };
  return { tone: "warn", text: "Offline" };
}

export function Pill({ look, title }: { look: PillLook; title?: string }) {
  return (
    <span class="pill shrink-0" data-tone={look.tone} title={title}>
      {look.text}
    </span>
  );
}

export interface ExpandToggleProps {
  open: boolean;
  onToggle: () => void;
  /** The "Show …" and "Hide …" texts. */
  show: string;
  hide: string;
  /** Hover background class, e.g. "hover:bg-accent/10". */
  hover?: string;
}

export function ExpandToggle({ open, onToggle, show, hide, hover = "hover:bg-accent/10" }: ExpandToggleProps) {
  const label = open ? hide : show;
  return (
    <button
      type="button"
      class={`ml-auto flex w-9 shrink-0 items-center justify-center self-stretch border-l border-line/60 py-2 text-dim hover:text-hi ${hover}`}
      aria-label={label}
      title={label}
      aria-expanded={open}
      onClick={onToggle}
    >
      <ChevronDown
        size={16}
        class="transition-transform"
        style={{ transform: open ? "rotate(180deg)" : "none" }}
        aria-hidden="true"
      />
    </button>
  );
}

export function SetUpButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <button type="button" class="btn btn-ghost h-6 shrink-0 px-1.5" title="Set up" aria-label={label} onClick={onClick}>
      <SlidersHorizontal size={14} aria-hidden="true" />
    </button>
  );
}

/** A foot cell: a small label in the display face and its value. */
export function FootCell({ label, children, accent = "text-accent" }: { label: string; children: ComponentChildren; accent?: string }) {
  return (
    <div class="flex min-w-0 items-center gap-2 px-3 py-2">
      <span class={`display shrink-0 ${accent}`} style={{ fontSize: "11px" }}>
        {label}
      </span>
      <span class="mono min-w-0 truncate text-xs text-hi">{children}</span>
    </div>
  );
}

export const FootRule = () => <span class="w-px self-stretch bg-line/60" aria-hidden="true" />;

/** The body of a tile whose device is not set up: a line of text and the set-up button. */
export function SetUpPrompt({ text, button, onClick }: { text: string; button: string; onClick: () => void }) {
  return (
    <div class="flex flex-1 flex-col items-center justify-center gap-3 p-4 text-center">
      <p class="m-0 text-sm text-mid">{text}</p>
      <button type="button" class="btn btn-primary" onClick={onClick}>
        {button}
      </button>
    </div>
  );
}

/**
 * The body of a tile whose link is down: the state word, the link's detail and more lines.
 * The detail comes from the back end: it wraps anywhere and its tooltip holds it whole.
 */
export function LinkDown({ word, busy, detail, children }: { word: string; busy: boolean; detail: string | null; children?: ComponentChildren }) {
  return (
    <div class="flex min-w-0 flex-1 flex-col items-center justify-center gap-1 p-4 text-center">
      <div class={`display text-xl ${busy ? "text-accent" : "text-warn"}`} style={{ letterSpacing: "0.2em" }}>
        {word}
      </div>
      {detail ? (
        <div class="long-text max-w-full text-sm text-mid" title={detail}>
          {detail}
        </div>
      ) : null}
      {children}
    </div>
  );
}

/**
 * A header chip holding a text from the back end: cut with an ellipsis when the header is
 * short of room, whole in its tooltip. `verbatim` keeps the text's own letter case (a port
 * path); `mono` draws it in the monospace face.
 */
export function TextChip({ text, verbatim = false, mono = false }: { text: string; verbatim?: boolean; mono?: boolean }) {
  return (
    <span class={`chip min-w-0${verbatim ? " verbatim" : ""}${mono ? " mono" : ""}`} title={text}>
      <span class="truncate">{text}</span>
    </span>
  );
}
