// The dialogs' own checks and the argument records they send: pure functions of the field
// texts, so every rule can be tested without a page.

import type { HotspotConfig, QrzResult, RadioConfig, RadioSourceConfig } from "../types";

export const HOTSPOT_PORT_ERROR = "The port must be a number from 1 to 65535, or left empty for the usual 22.";
export const RADIO_PORT_ERROR = "The port must be a number from 1024 to 65535.";
export const UDP_ADDRESS_WARNING = "That is not a complete IPv4 address.";
export const UDP_PORT_WARNING = "The port must be 1024 to 65535.";
export const MESH_ADDRESS_WARNING = "That does not look like an address or host name.";

/** The serial speeds the FTM-400 dialog offers, in order. */
export const FTM_SPEEDS = [4800, 9600, 19200, 38400, 57600, 115200] as const;

/** Reads a text as a decimal number (digits with an optional fraction); null when it is not one. */
function decimal(text: string): number | null {
  return /^\d+(\.\d+)?$/.test(text) ? Number(text) : null;
}

/** A whole number from `low` to `high` read from the text, or null. */
function wholeIn(text: string, low: number, high: number): number | null {
  const n = decimal(text);
  return n !== null && Number.isInteger(n) && n >= low && n <= high ? n : null;
}

/** The hotspot port field: { port } (null = the SSH default) or { error } when it is not usable. */
export function readHotspotPort(text: string): { port: number | null } | { error: string } {
  const t = text.trim();
  if (t === "") return { port: null };
  const port = wholeIn(t, 1, 65535);
  return port === null ? { error: HOTSPOT_PORT_ERROR } : { port };
}

/** The record `save_hotspot` gets: texts trimmed, id and enabled as they were. */
export function hotspotRecord(
  base: HotspotConfig,
  fields: { name: string; host: string; user: string },
  port: number | null,
): HotspotConfig {
  return {
    id: base.id,
    name: fields.name.trim(),
    host: fields.host.trim(),
    user: fields.user.trim(),
    port,
    enabled: base.enabled,
  };
}

/** The radio dialog's fields. */
export interface RadioFields {
  name: string;
  kind: "omnirig" | "udp";
  rig: number;
  port: string;
}

/** The fields a radio dialog opens with, from the stored record, or for a new radio on `newReader`. */
export function radioFields(stored: RadioConfig | null, newReader: RadioFields["kind"]): RadioFields {
  const source = stored?.source;
  return {
    name: stored?.name ?? "",
    kind: source?.kind ?? newReader,
    rig: source?.kind === "omnirig" ? source.rig : 1,
    port: source?.kind === "udp" ? String(source.port) : "2237",
  };
}

/** The record `save_radio` gets, or the error text when the UDP port is not usable. */
export function radioRecord(stored: RadioConfig | null, f: RadioFields): { radio: RadioConfig } | { error: string } {
  let source: RadioSourceConfig;
  if (f.kind === "udp") {
    const port = wholeIn(f.port, 1024, 65535);
    if (port === null) return { error: RADIO_PORT_ERROR };
    source = { kind: "udp", port };
  } else {
    source = { kind: "omnirig", rig: f.rig };
  }
  return { radio: { id: stored?.id ?? "", name: f.name.trim(), source, enabled: true } };
}

const OCTET = "(25[0-5]|2[0-4]\\d|1?\\d\\d?)";
const IPV4 = new RegExp(`^${OCTET}(\\.${OCTET}){3}$`);

/** True for a complete dotted IPv4 address (after trimming). */
export function isIpv4(text: string): boolean {
  return IPV4.test(text.trim());
}

/** A port text read as a number (empty reads as 0), valid when whole and in the range. */
export function portInRange(text: string, low: number, high: number): boolean {
  const n = text.trim() === "" ? 0 : decimal(text.trim());
  return n !== null && Number.isInteger(n) && n >= low && n <= high;
}

/** True for a MeshCore address: ASCII letters, digits, '.' and '-', starting and ending with a letter or digit. */
export function isMeshHost(text: string): boolean {
  return /^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$/.test(text.trim());
}

/** Keeps only digits. */
export const digitsOnly = (text: string) => text.replace(/[^0-9]/g, "");
/** Keeps only digits and dots. */
export const ipv4Chars = (text: string) => text.replace(/[^0-9.]/g, "");
/** Drops every white-space character. */
export const noSpaces = (text: string) => text.replace(/\s+/g, "");

/** The UDP listen-address presets. */
export const UDP_PRESETS = [
  { label: "This PC only", address: "127.0.0.1", hint: "The decoder runs on this PC: send to 127.0.0.1." },
  {
    label: "Any address",
    address: "0.0.0.0",
    hint: "Listen on every network card, so a decoder on another PC can send here. Send to this PC's own IP address.",
  },
  {
    label: "Multicast",
    address: "224.0.0.1",
    hint: "WSJT-X multicast group: several programs can listen to the same group and port. Set the decoder's UDP server to 224.0.0.1.",
  },
] as const;

/** The text of one port chip in the FTM-400 dialog. */
export function serialChipText(name: string, description: string): string {
  return description === "" ? name : `${name} · ${description}`;
}

export type Tone = "ok" | "bad";

/** The QRZ dialog's message for an answer of `save_qrz`, or null when there is none to show. */
export function qrzSaveMessage(r: QrzResult): { tone: Tone; text: string } | null {
  switch (r.status) {
    case "ok":
      return { tone: "ok", text: "Saved. QRZ accepted the login." };
    case "notConfigured":
      return { tone: "ok", text: "QRZ login removed." };
    case "badLogin":
      return { tone: "bad", text: `Saved, but QRZ says: ${r.message}` };
    case "error": {
      // The back end's reason may already begin with "Could not reach QRZ": say that only once.
      const reason = r.message.replace(/^could not reach qrz(:\s*|\.?$)/i, "");
      return { tone: "bad", text: reason === "" ? "Saved, but could not reach QRZ." : `Saved, but could not reach QRZ: ${reason}` };
    }
    default:
      return null;
  }
}
