// The MeshCore companion radio: nodes heard, the newest message, radio settings and battery,
// and on request the latest nodes and messages.

import { useState } from "preact/hooks";
import { TileFrame } from "../tiles/TileFrame";
import { ExpandToggle, FootCell, FootRule, LinkDown, Pill, SetUpButton, SetUpPrompt, TextChip, linkPill } from "../shared/TileParts";
import type { MeshcoreView } from "../types";
import { batteryText, formatAge, nodeKindCode, radioSettings } from "./format";

export interface MeshcoreTileProps {
  view: MeshcoreView;
  onSetUp: () => void;
}

const TALL_TILE = "17.2rem";
const noMessages = (v: MeshcoreView) => (v.readsMessages ? "No messages yet." : "Messages are off.");

function Newest({ view }: { view: MeshcoreView }) {
  const m = view.messages[0];
  return (
    <div class="min-w-0 flex-1 border-l-2 border-accent2 bg-accent2/10 px-3 py-2" data-testid="mesh-newest">
      {m === undefined ? (
        <div class="text-sm text-mid">{noMessages(view)}</div>
      ) : (
        <>
          <div class="flex items-center gap-2">
            <span class="display min-w-0 truncate text-sm text-hi" title={m.from}>
              {m.from}
            </span>
            {m.direct ? <span class="chip">DM</span> : null}
            <span class="mono ml-auto shrink-0 text-xs text-dim">{m.time}</span>
          </div>
          <div class="mt-1 line-clamp-3 text-sm text-hi" style={{ overflowWrap: "anywhere" }}>
            {m.text}
          </div>
          {m.snrDb !== null ? <div class="mono mt-1 text-xs text-dim">{`SNR ${m.snrDb.toFixed(1)} dB`}</div> : null}
        </>
      )}
    </div>
  );
}

function Body({ view, onSetUp }: MeshcoreTileProps) {
  if (!view.configured) {
    return (
      <SetUpPrompt
        text="Show your MeshCore radio: nodes heard, battery and messages."
        button="Set up MeshCore"
        onClick={onSetUp}
      />
    );
  }
  if (view.link !== "online") {
    const connecting = view.link === "connecting";
    const address = `${view.host ?? ""}:${view.port ?? ""}`;
    return (
      <LinkDown word={connecting ? "CONNECTING…" : "OFFLINE"} busy={connecting} detail={view.linkDetail}>
        <div class="long-text mono max-w-full text-xs text-dim" title={address}>
          {address}
        </div>
      </LinkDown>
    );
  }
  return (
    <div class="flex flex-1 items-center gap-4 p-3">
      <div class="flex shrink-0 flex-col items-center">
        <div
          class="display text-accent2"
          style={{ fontSize: "44px", lineHeight: 1, textShadow: "0 0 18px rgb(var(--accent-2))" }}
          data-testid="mesh-contacts"
        >
          {view.contacts}
        </div>
        <div class="small-label mt-1">Nodes heard</div>
        <div class="mono text-xs text-mid">{`${view.repeaters} RPT · ${view.companions} USR`}</div>
      </div>
      <Newest view={view} />
    </div>
  );
}

function Panel({ view }: { view: MeshcoreView }) {
  const nodes = view.nodes.slice(0, 10);
  const messages = view.messages.slice(0, 8);
  return (
    <div class="grid grid-cols-1 gap-3 border-t border-accent2/30 p-3 text-xs sm:grid-cols-2" data-testid="mesh-panel">
      <div class="min-w-0">
        <div class="small-label text-accent2">Latest heard</div>
        <ul class="mt-1 max-h-56 overflow-auto" data-testid="mesh-nodes">
          {nodes.length === 0 ? <li class="text-dim">None yet.</li> : null}
          {nodes.map((n, i) => (
            <li key={i} class="flex items-center gap-2 py-0.5">
              <span class="mono shrink-0 text-dim" style={{ width: "2rem" }}>
                {nodeKindCode(n.kind)}
              </span>
              <span class="min-w-0 truncate text-hi" title={n.name}>
                {n.name}
              </span>
              <span class="mono ml-auto shrink-0 text-dim">{formatAge(n.heardAgoS)}</span>
            </li>
          ))}
        </ul>
      </div>
      <div class="min-w-0">
        <div class="small-label text-accent2">Messages</div>
        <ul class="mt-1 max-h-56 overflow-auto" data-testid="mesh-messages">
          {messages.length === 0 ? <li class="text-dim">{noMessages(view)}</li> : null}
          {messages.map((m) => (
            <li key={m.seq} class="py-0.5" style={{ overflowWrap: "anywhere" }}>
              <span class="mono text-dim">{m.time}</span> <span class="text-accent2">{m.from}</span>
              {" " + m.text}
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}

export function MeshcoreTile({ view, onSetUp }: MeshcoreTileProps) {
  const [open, setOpen] = useState(false);
  const online = view.link === "online";
  return (
    <TileFrame
      title="MeshCore"
      minHeight={TALL_TILE}
      chips={
        view.nodeName ? <TextChip text={view.nodeName} /> : null
      }
      right={
        <>
          {view.configured ? <Pill look={linkPill(view.link)} /> : null}
          <SetUpButton label="MeshCore setup" onClick={onSetUp} />
        </>
      }
    >
      <Body view={view} onSetUp={onSetUp} />
      <div class="flex items-stretch border-t border-accent2/30">
        <FootCell label="RF" accent="text-accent2">
          {radioSettings(view.freqMhz, view.sf, view.bwKhz)}
        </FootCell>
        <FootRule />
        <FootCell label="BATT" accent="text-accent2">
          {batteryText(view.batteryMv)}
        </FootCell>
        {online ? (
          <ExpandToggle
            open={open}
            onToggle={() => setOpen(!open)}
            show="Show nodes and messages"
            hide="Hide nodes and messages"
            hover="hover:bg-accent2/10"
          />
        ) : null}
      </div>
      {open && online ? <Panel view={view} /> : null}
    </TileFrame>
  );
}
