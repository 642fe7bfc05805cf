// The caller's name and town under the talkgroup of a call on air.

import { useEffect, useState } from "preact/hooks";
import { qrzLineText } from "./cache";
import { qrzCache } from "./qrzCache";
import type { QrzAnswer } from "./types";

interface Held {
  call: string | null;
  demo: boolean;
  generation: number;
  answer: QrzAnswer;
}

/**
 * The QRZ answer for one line (a hook): none without a callsign, "loading" while the answer
 * is on its way, then the answer. It asks again only when the callsign, the demo flag or the
 * cache's generation changes, so redraws cost nothing.
 */
export function qrzAnswerFor(call: string | null | undefined, demo: boolean): QrzAnswer {
  const key = call ?? null;
  const [generation, setGeneration] = useState(qrzCache.generation);
  const [held, setHeld] = useState<Held | null>(null);

  useEffect(() => {
    const unsubscribe = qrzCache.subscribe(() => setGeneration(qrzCache.generation));
    setGeneration(qrzCache.generation); // a clear between drawing and subscribing counts too
    return unsubscribe;
  }, []);

  useEffect(() => {
    return qrzCache.answerFor(key, demo, (answer) => setHeld({ call: key, demo, generation, answer }));
  }, [key, demo, generation]);

  if (held === null || held.call !== key || held.demo !== demo || held.generation !== generation) {
    return key === null || key === "" ? null : "loading";
  }
  return held.answer;
}

export interface QrzLineProps {
  callsign: string | null | undefined;
  demo: boolean;
}

export function QrzLine({ callsign, demo }: QrzLineProps) {
  const text = qrzLineText(qrzAnswerFor(callsign, demo));
  if (text === null) return null;
  return (
    <div class="truncate text-xs text-mid" title={text}>
      {text}
    </div>
  );
}
