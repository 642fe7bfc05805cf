// Callsign handling for flags: reducing what the back end or a decoder wrote to the
// callsign proper, finding its country by prefix, and picking the caller out of a decode.

import { prefixMap } from "./prefixTable";

const CALLSIGN_CHARS = /^[A-Z0-9]+$/;
const HAS_LETTER = /[A-Z]/;
const HAS_DIGIT = /[0-9]/;
const GRID_SQUARE = /^[A-R]{2}[0-9]{2}$/;

/** 3 to 10 characters of A-Z and 0-9, with at least one letter and one digit. */
export function isCallsignPart(text: string): boolean {
  return (
    text.length >= 3 &&
    text.length <= 10 &&
    CALLSIGN_CHARS.test(text) &&
    HAS_LETTER.test(text) &&
    HAS_DIGIT.test(text)
  );
}

/**
 * The main callsign of a text, or null. Trailing "-" and one final "-digits" suffix go
 * (gm7demo-9 gives GM7DEMO), then the longest "/"-separated part that looks like a
 * callsign wins, the first one on a tie (EA8/G4DEMO/P gives G4DEMO).
 */
export function normaliseCallsign(text: string | null | undefined): string | null {
  if (typeof text !== "string") return null;
  let s = text.trim().toUpperCase();
  s = s.replace(/-+$/, "");
  s = s.replace(/-[0-9]+$/, "");
  let best: string | null = null;
  for (const part of s.split("/")) {
    if (!isCallsignPart(part)) continue;
    if (best === null || part.length > best.length) best = part;
  }
  return best;
}

/** The country (ISO 3166-1 alpha-2) of a callsign by its longest known prefix of at most 4 characters. */
export function countryOfCallsign(text: string | null | undefined): string | null {
  const call = normaliseCallsign(text);
  if (call === null) return null;
  for (let n = Math.min(4, call.length); n >= 1; n--) {
    const code = prefixMap.get(call.slice(0, n));
    if (code !== undefined) return code;
  }
  return null;
}

function stripAngles(word: string): string {
  let w = word;
  if (w.startsWith("<")) w = w.slice(1);
  if (w.endsWith(">")) w = w.slice(0, -1);
  return w;
}

/**
 * The calling station of a decoded message, or null. After CQ, QRZ or DE the first word
 * that looks like a callsign and is not a four-character grid square; otherwise the
 * second word ("DL1TEST ON4DEMO RR73" gives ON4DEMO). Hashed callsigns in angle
 * brackets count without their brackets.
 */
export function decodeCaller(message: string | null | undefined): string | null {
  if (typeof message !== "string") return null;
  const trimmed = message.trim().toUpperCase();
  if (trimmed === "") return null;
  const words = trimmed.split(/\s+/);
  const first = words[0];
  if (first === "CQ" || first === "QRZ" || first === "DE") {
    for (const word of words.slice(1)) {
      const w = stripAngles(word);
      if (isCallsignPart(w) && !GRID_SQUARE.test(w)) return w;
    }
    return null;
  }
  if (words.length < 2) return null;
  const second = stripAngles(words[1]);
  return isCallsignPart(second) ? second : null;
}
