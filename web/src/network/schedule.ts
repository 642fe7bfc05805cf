// The ping schedule: a cycle at once and then every few seconds, either made up on the page
// (demo mode, or no desktop program) or asked of the back end. Cancelling a schedule drops
// every answer of its cycles that arrives later.

import type { PingResult } from "../types";
import { demoSample, type PingSample } from "./ping";

export const DEMO_EVERY_MS = 2000;
export const LIVE_EVERY_MS = 5000;

export interface PingScheduleOptions {
  hosts: string[];
  demo: boolean;
  /** Whether the page makes up its own answers (demo mode or outside the desktop program). */
  local: boolean;
  /** The tile's cycle counter for made-up answers; it outlives the schedule. */
  counter: { k: number };
  ping: (hosts: string[]) => Promise<PingResult[]>;
  add: (host: string, sample: PingSample) => void;
}

/** Starts the schedule; the returned action cancels it. */
export function startPingSchedule(o: PingScheduleOptions): () => void {
  let cancelled = false;
  const cycle = () => {
    if (o.local) {
      const k = ++o.counter.k;
      o.hosts.forEach((h, i) => o.add(h, demoSample(k, i, h)));
      return;
    }
    const hosts = o.hosts.slice();
    let call: Promise<PingResult[]>;
    try {
      call = Promise.resolve(o.ping(hosts));
    } catch (e) {
      call = Promise.reject(e);
    }
    const failAll = () => {
      for (const h of hosts) o.add(h, { ok: false, ms: null });
    };
    call.then(
      (results) => {
        if (cancelled) return;
        if (!Array.isArray(results)) return failAll();
        for (const r of results) {
          if (r && typeof r.host === "string") o.add(r.host, { ok: r.ok === true, ms: typeof r.ms === "number" ? r.ms : null });
        }
      },
      () => {
        if (!cancelled) failAll();
      },
    );
  };
  cycle();
  const timer = setInterval(cycle, o.demo ? DEMO_EVERY_MS : LIVE_EVERY_MS);
  return () => {
    cancelled = true;
    clearInterval(timer);
  };
}
