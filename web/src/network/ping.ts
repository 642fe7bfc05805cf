// The network tile's rows, samples and statistics, and the answers it makes up in demo mode.

import type { HotspotView, MeshcoreView } from "../types";
import { roundHalfUp } from "../shared/numbers";

export type PingGroup = "Internet" | "Hotspot" | "DMR master" | "MeshCore";

export interface PingTarget {
  host: string;
  name: string;
  group: PingGroup;
  info: string[];
}

export interface PingSample {
  ok: boolean;
  ms: number | null;
}

export const MAX_SAMPLES = 40;
export const STRIP = 10;

const nonEmpty = (s: string | null | undefined): s is string => s !== null && s !== undefined && s !== "";

/** Loopback and unspecified addresses, which never name a DMR master worth pinging. */
export const isLocalAddress = (a: string): boolean =>
  a === "localhost" || a === "::1" || a === "0.0.0.0" || a.startsWith("127.");

/** The rows: two internet hosts, every hotspot, every distinct DMR master, the MeshCore radio. */
export function pingTargets(hotspots: HotspotView[], mesh: MeshcoreView): PingTarget[] {
  const rows: PingTarget[] = [
    { host: "1.1.1.1", name: "Internet", group: "Internet", info: ["Cloudflare DNS"] },
    { host: "8.8.8.8", name: "Internet 2", group: "Internet", info: ["Google DNS"] },
  ];
  for (const h of hotspots) {
    const info = [
      "State: " + (h.state === "onAir" ? "on air" : h.state),
      nonEmpty(h.mode) ? "Mode: " + h.mode : "",
      h.link !== "online" && nonEmpty(h.linkDetail) ? h.linkDetail : "",
    ].filter(nonEmpty);
    rows.push({ host: h.host, name: h.name, group: "Hotspot", info });
  }
  const masters = new Set<string>();
  for (const h of hotspots) {
    const addr = h.dmrAddress;
    if (!nonEmpty(addr) || isLocalAddress(addr) || masters.has(addr)) continue;
    masters.add(addr);
    const info = [
      nonEmpty(h.networkDetail) ? h.networkDetail : "",
      h.netDown ? "Login refused since " + h.netDown.since : "Login accepted",
    ].filter(nonEmpty);
    rows.push({ host: addr, name: h.network ?? "DMR master", group: "DMR master", info });
  }
  if (mesh.configured && nonEmpty(mesh.host) && !mesh.demo) {
    const info = [
      "TCP port " + (mesh.port ?? 5000),
      "Link: " + mesh.link,
      mesh.freqMhz !== null && mesh.freqMhz !== 0 ? `${mesh.freqMhz.toFixed(3)} MHz` : "",
    ].filter(nonEmpty);
    rows.push({ host: mesh.host, name: mesh.nodeName ?? "MeshCore", group: "MeshCore", info });
  } else if (mesh.demo) {
    rows.push({
      host: "192.168.1.60",
      name: "GM4QXZ Home",
      group: "MeshCore",
      info: ["TCP port 5000", "Link: online", "869.618 MHz"],
    });
  }
  return rows;
}

export interface PingStats {
  avg: number | null;
  min: number | null;
  max: number | null;
  jitter: number | null;
  /** Whole percent. */
  loss: number;
}

export function pingStats(samples: PingSample[]): PingStats {
  const t = samples.filter((s) => s.ok && s.ms !== null).map((s) => s.ms as number);
  const n = t.length;
  let jitter: number | null = null;
  if (n >= 2) {
    let sum = 0;
    for (let j = 1; j < n; j++) sum += Math.abs(t[j] - t[j - 1]);
    jitter = sum / (n - 1);
  }
  const lost = samples.filter((s) => !s.ok).length;
  return {
    avg: n ? t.reduce((a, b) => a + b, 0) / n : null,
    min: n ? Math.min(...t) : null,
    max: n ? Math.max(...t) : null,
    jitter,
    loss: samples.length ? roundHalfUp((100 * lost) / samples.length) : 0,
  };
}

/** "—" for none; one decimal under 10, none from 10 up. */
export function formatMs(ms: number | null | undefined): string {
  if (ms === null || ms === undefined || !Number.isFinite(ms)) return "—";
  return ms < 10 ? ms.toFixed(1) : ms.toFixed(0);
}

export type PingColour = "--border" | "--red" | "--green" | "--amber";

export function pingColour(s: PingSample | null | undefined): PingColour {
  if (!s) return "--border";
  if (!s.ok) return "--red";
  const ms = s.ms ?? 0;
  return ms < 60 ? "--green" : ms < 160 ? "--amber" : "--red";
}

const DEMO_BASE = [14, 22, 3, 38, 41, 5];

/** The made-up answer of row i in demo cycle k. */
export function demoSample(k: number, i: number, host: string): PingSample {
  if (host.includes("8.8.8.8") && k % 11 === 0) return { ok: false, ms: null };
  const f = DEMO_BASE[i % 6];
  return { ok: true, ms: Math.max(0.6, f + Math.sin(k / 2 + i) * f * 0.25 + ((7 * k + 13 * i) % 5)) };
}

/** Appends a sample to its host's list, keeping the last 40. */
export function addSample(samples: Map<string, PingSample[]>, host: string, sample: PingSample): void {
  const list = samples.get(host) ?? [];
  list.push(sample);
  if (list.length > MAX_SAMPLES) list.splice(0, list.length - MAX_SAMPLES);
  samples.set(host, list);
}

export interface PingSummary {
  /** Rows with at least one sample. */
  reporting: number;
  /** Rows whose latest sample is ok. */
  up: number;
  /** The mean of the rows' averages, or null when none has one. */
  avg: number | null;
}

export function pingSummary(rows: PingTarget[], samples: Map<string, PingSample[]>): PingSummary {
  let reporting = 0;
  let up = 0;
  const avgs: number[] = [];
  for (const row of rows) {
    const list = samples.get(row.host) ?? [];
    if (list.length > 0) reporting++;
    if (list.at(-1)?.ok) up++;
    const avg = pingStats(list).avg;
    if (avg !== null) avgs.push(avg);
  }
  return { reporting, up, avg: avgs.length ? avgs.reduce((a, b) => a + b, 0) / avgs.length : null };
}
