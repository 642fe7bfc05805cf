// The radio tile: every transceiver the back end reads, one alone in detail (with its VFOs)
// or all in a compact line each, and under them a one-line summary of every hotspot.

import { useState } from "preact/hooks";
import { CallsignFlag } from "../flags";
import { platformWords } from "../platformWords";
import { Pill } from "../shared/TileParts";
import type { HotspotView, RadioConfig, RadioView } from "../types";
import { formatDialHz, hasHz } from "./dial";
import { BOTH, loadRadioChoice, radioChipLabel, radioPill, shownRadio, storeRadioChoice, systemLine } from "./status";

export interface RadioTileProps {
  radios: RadioView[];
  radioConfigs: RadioConfig[];
  hotspots: HotspotView[];
  onAdd: () => void;
  onEdit: (config: RadioConfig) => void;
  onRemove: (id: string) => void;
}


function Dial({ hz, tx }: { hz: number; tx: boolean }) {
  return (
    <span class="dial inline-flex items-baseline" data-tx={tx ? "true" : "false"}>
      <span
        class="display dial-text"
        style={{ fontSize: "30px", fontWeight: 500, letterSpacing: "0.04em", lineHeight: 1.1 }}
      >
        {formatDialHz(hz)}
      </span>
      <span class="small-label ml-2">MHz</span>
    </span>
  );
}

const NoFrequency = ({ radio }: { radio: RadioView }) => (
  <div class="long-text min-w-0 text-sm text-mid" title={radio.linkDetail ?? undefined}>
    {radio.linkDetail ?? "No frequency yet"}
  </div>
);

/** The radio's name as a label, cut with an ellipsis when too long, whole in its tooltip. */
const RadioName = ({ name }: { name: string }) => (
  <span class="label min-w-0 max-w-full" title={name}>
    <span class="truncate">{name}</span>
  </span>
);

function EditButtons({ radio, configs, onEdit, onRemove }: { radio: RadioView; configs: RadioConfig[]; onEdit: RadioTileProps["onEdit"]; onRemove: RadioTileProps["onRemove"] }) {
  const config = radio.demo ? undefined : configs.find((c) => c.id === radio.id);
  if (!config) return null;
  return (
    <>
      <button type="button" class="btn btn-ghost h-6" onClick={() => onEdit(config)}>
        Edit
      </button>
      <button type="button" class="btn btn-ghost h-6" onClick={() => onRemove(radio.id)}>
        Remove
      </button>
    </>
  );
}

/** The end of a radio's line: band, split and state pills, then Edit and Remove. */
function RadioEnd({ radio, props }: { radio: RadioView; props: RadioTileProps }) {
  return (
    <>
      {radio.band ? <Pill look={{ tone: "accent", text: radio.band }} /> : null}
      {radio.split ? <Pill look={{ tone: "warn", text: "Split" }} /> : null}
      <Pill look={radioPill(radio)} />
      <span class="flex-1" />
      <EditButtons radio={radio} configs={props.radioConfigs} onEdit={props.onEdit} onRemove={props.onRemove} />
    </>
  );
}

function VfoRow({ radio, letter }: { radio: RadioView; letter: "A" | "B" }) {
  const hz = letter === "A" ? radio.freqAHz : radio.freqBHz;
  const receiving = (radio.rxVfo ?? "A") === letter;
  const sending = (radio.txVfo ?? "A") === letter;
  return (
    <div
      class="flex flex-wrap items-center gap-x-4 gap-y-1"
      data-testid={`vfo-${letter}`}
      style={receiving || sending ? undefined : { opacity: 0.6 }}
    >
      <span class="label" style={{ width: "3.5rem" }}>
        {"VFO " + letter}
      </span>
      {hasHz(hz) ? (
        <Dial hz={hz} tx={radio.transmitting && sending} />
      ) : (
        <span class="text-sm text-dim">Not reported by this rig</span>
      )}
      {receiving ? <Pill look={{ tone: "ok", text: "RX" }} /> : null}
      {sending ? <Pill look={{ tone: radio.transmitting ? "bad" : "dim", text: "TX" }} /> : null}
      {receiving && radio.mode ? (
        <span class="mode-tile" data-tx={radio.transmitting ? "true" : "false"}>
          {radio.mode}
        </span>
      ) : null}
    </div>
  );
}

function Detailed({ radio, props }: { radio: RadioView; props: RadioTileProps }) {
  const vfos = hasHz(radio.freqAHz) || hasHz(radio.freqBHz);
  return (
    <div class="flex flex-col gap-2" data-testid="radio-detail">
      <div class="flex flex-wrap items-center gap-3">
        <RadioName name={radio.name} />
        <span class="small-label">{radio.source}</span>
        <RadioEnd radio={radio} props={props} />
      </div>
      {vfos ? (
        <>
          <VfoRow radio={radio} letter="A" />
          <VfoRow radio={radio} letter="B" />
        </>
      ) : (
        <NoFrequency radio={radio} />
      )}
    </div>
  );
}

function Compact({ radio, props }: { radio: RadioView; props: RadioTileProps }) {
  return (
    <div class="flex flex-wrap items-center gap-x-5 gap-y-2" data-testid="radio-compact">
      <div class="flex max-w-full flex-col" style={{ minWidth: "8rem" }}>
        <RadioName name={radio.name} />
        <span class="small-label">{radio.source}</span>
      </div>
      {hasHz(radio.freqHz) ? <Dial hz={radio.freqHz} tx={radio.transmitting} /> : <NoFrequency radio={radio} />}
      {radio.mode ? (
        <span class="mode-tile" data-tx={radio.transmitting ? "true" : "false"}>
          {radio.mode}
        </span>
      ) : null}
      <RadioEnd radio={radio} props={props} />
    </div>
  );
}

function Systems({ hotspots }: { hotspots: HotspotView[] }) {
  return (
    <div class="mt-auto border-t border-line/60 pt-3" data-testid="systems">
      <div class="small-label">Systems</div>
      {hotspots.length === 0 ? (
        <div class="text-dim" style={{ fontSize: "13px" }}>
          No hotspots yet.
        </div>
      ) : (
        <ul class="mt-1 flex flex-col gap-1.5" style={{ fontSize: "13px" }}>
          {hotspots.map((h) => {
            const line = systemLine(h);
            return (
              <li key={h.id} class="flex flex-wrap items-center gap-3">
                <span class="chip">{line.kind}</span>
                <span class="text-hi">{h.name}</span>
                <span class="text-mid" title={h.networkDetail ?? undefined}>
                  {line.text}
                </span>
                <span class="flex-1" />
                {line.caller !== null ? (
                  <span class="flex items-center gap-2">
                    <CallsignFlag callsign={line.caller} />
                    <span class="mono font-semibold text-hi">{line.caller}</span>
                  </span>
                ) : null}
                <Pill look={line.pill} />
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

export function RadioTile(props: RadioTileProps) {
  const { radios } = props;
  const [choice, setChoice] = useState(loadRadioChoice);
  const pick = (next: string) => {
    setChoice(next);
    storeRadioChoice(next);
  };
  const alone = shownRadio(radios, choice);

  return (
    <section class="card h-full" aria-label="Radio">
      <header>
        <h2 class="label">Radio</h2>
        {radios.length >= 2 ? (
          <div class="flex gap-1.5" role="group" aria-label="Which radio">
            {radios.map((r) => (
              <button
                key={r.id}
                type="button"
                class="chip"
                title={r.source}
                data-on={alone?.id === r.id ? "true" : "false"}
                aria-pressed={alone?.id === r.id}
                onClick={() => pick(r.id)}
              >
                {radioChipLabel(r.source)}
              </button>
            ))}
            <button
              type="button"
              class="chip"
              data-on={alone === null ? "true" : "false"}
              aria-pressed={alone === null}
              onClick={() => pick(BOTH)}
            >
              Both
            </button>
          </div>
        ) : null}
        <div class="flex-1" />
        <button type="button" class="btn btn-ghost h-6 px-2" onClick={props.onAdd}>
          Add radio
        </button>
      </header>
      <div class="flex min-h-0 flex-1 flex-col gap-3 overflow-auto p-4">
        {radios.length === 0 ? (
          <div class="text-sm text-mid">{platformWords.noRadio}</div>
        ) : alone !== null ? (
          <Detailed radio={alone} props={props} />
        ) : (
          radios.map((r) => <Compact key={r.id} radio={r} props={props} />)
        )}
        <Systems hotspots={props.hotspots} />
      </div>
    </section>
  );
}
