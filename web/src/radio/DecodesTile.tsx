// The decodes tile: which program sends, its mode, dial and band, and its latest decodes with
// each caller's flag.

import { CallsignFlag, callsignHasFlag, decodeCaller } from "../flags";
import { Pill } from "../shared/TileParts";
import type { UdpView } from "../types";
import { formatDialHz, hasHz } from "./dial";
import { decodesPill, isCq } from "./status";

export interface DecodesTileProps {
  udp: UdpView;
  onSetUp: () => void;
}

const address = (u: UdpView) => `${u.host ?? "127.0.0.1"}:${u.port}`;

function MessageCell({ message }: { message: string }) {
  const caller = decodeCaller(message);
  const cq = isCq(message);
  return (
    <td class={`mono py-0.5 ${cq ? "font-semibold text-hi" : "text-mid"}`}>
      <span class="flex items-center gap-2">
        {caller === null ? (
          <span class="inline-block shrink-0" style={{ width: "19px" }} aria-hidden="true" />
        ) : callsignHasFlag(caller) ? (
          <CallsignFlag callsign={caller} />
        ) : null}
        <span>{message}</span>
      </span>
    </td>
  );
}

function DecodeTable({ udp }: { udp: UdpView }) {
  return (
    <div class="min-h-0 flex-1 overflow-auto px-3">
      <table class="w-full border-collapse text-left">
        {/* The headers in the middle shade: small as they are, the dim one reads too faintly on dark. */}
        <thead class="sticky top-0 bg-bg1">
          <tr class="small-label font-semibold text-mid">
            <th class="py-1 font-semibold">UTC</th>
            <th class="py-1 pr-3 text-right font-semibold">dB</th>
            <th class="py-1 pr-3 text-right font-semibold">Hz</th>
            <th class="py-1 font-semibold">Message</th>
          </tr>
        </thead>
        <tbody style={{ fontSize: "13px" }}>
          {udp.decodes.map((d) => (
            <tr key={d.seq} class="border-t border-line/60">
              <td class="mono py-0.5 text-xs text-mid">{d.time}</td>
              <td class="mono py-0.5 pr-3 text-right text-xs">{Math.round(d.snr)}</td>
              <td class="mono py-0.5 pr-3 text-right text-xs text-mid">{d.df}</td>
              <MessageCell message={d.message} />
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function Body({ udp, onSetUp }: DecodesTileProps) {
  if (!udp.configured) {
    return (
      <div class="p-4">
        <p class="m-0 max-w-prose text-sm text-mid">
          Nothing is listening yet. Choose a UDP port and point your decoder at it to see its decodes here.
        </p>
        <button type="button" class="btn btn-primary mt-3" onClick={onSetUp}>
          Set up UDP port
        </button>
      </div>
    );
  }
  if (udp.link === "offline" && udp.linkDetail) {
    return (
      <div class="p-4 text-sm text-warn">
        <div class="long-text" title={udp.linkDetail}>
          {udp.linkDetail}
        </div>
      </div>
    );
  }
  if (udp.decodes.length === 0) {
    const where = udp.port !== null ? " on " + address(udp) : "";
    return <div class="p-4 text-sm text-mid">{`Listening${where}. Decodes appear here as the decoder sends them.`}</div>;
  }
  return <DecodeTable udp={udp} />;
}

export function DecodesTile(props: DecodesTileProps) {
  const { udp } = props;
  const pill = decodesPill(udp);
  return (
    <section class="card h-full" aria-label="UDP decodes">
      <header>
        <h2 class="label">UDP decodes</h2>
        {udp.program ? (
          <span class="text-xs uppercase text-dim" style={{ letterSpacing: "0.1em" }}>
            {udp.program}
          </span>
        ) : null}
        <div class="flex-1" />
        {udp.mode ? <span class="chip">{udp.mode}</span> : null}
        {hasHz(udp.dialHz) ? <span class="mono text-xs text-mid">{formatDialHz(udp.dialHz)}</span> : null}
        {udp.band ? <Pill look={{ tone: "accent", text: udp.band }} /> : null}
        {pill ? <Pill look={pill} /> : null}
        <button
          type="button"
          class="btn btn-ghost h-6 px-2"
          title={udp.port !== null ? address(udp) : undefined}
          onClick={props.onSetUp}
        >
          {udp.configured && !udp.demo ? "Address" : "Set up"}
        </button>
      </header>
      <Body {...props} />
    </section>
  );
}
