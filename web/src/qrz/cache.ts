// The page's own cache of QRZ answers, shared by every hotspot card: each callsign is asked
// for once until the answer is an error or the QRZ login changes.

import type { QrzAnswer, QrzResult } from "./types";

/** The fixed answer shown for demo hotspots and outside the desktop shell. */
export function demoQrzAnswer(call: string): QrzResult {
  return {
    status: "ok",
    note: null,
    info: { call, name: "Demo Operator", city: "Anytown", state: "", country: "England", grid: "IO83", class: "Full" },
  };
}

function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  try {
    return String(error);
  } catch {
    return "The lookup failed.";
  }
}

/** Reads whatever came back from the bridge as a result; anything unreadable counts as an error. */
function asResult(value: unknown): QrzResult {
  if (value !== null && typeof value === "object" && typeof (value as { status?: unknown }).status === "string") {
    return value as QrzResult;
  }
  return { status: "error", message: "The lookup gave no readable answer." };
}

export interface QrzCacheDeps {
  /** Calls `qrz_lookup` with the callsign. */
  lookup: (call: string) => Promise<unknown>;
  /** Whether the page runs inside the desktop shell. */
  insideShell: () => boolean;
}

/** The most callsigns the cache keeps; past it the oldest answers are dropped first. */
export const QRZ_CACHE_LIMIT = 500;

export class QrzCache {
  private readonly entries = new Map<string, Promise<QrzResult>>();
  private readonly hooks = new Set<() => void>();
  private gen = 0;

  constructor(private readonly deps: QrzCacheDeps) {}

  /** Grows by one each time the cache is emptied. */
  get generation(): number {
    return this.gen;
  }

  /** Callsigns with an answer pending or kept. */
  has(call: string): boolean {
    return this.entries.has(call);
  }

  get size(): number {
    return this.entries.size;
  }

  /** The shared answer for a callsign, asking the back end only when none is pending or kept. */
  private fetch(call: string): Promise<QrzResult> {
    const known = this.entries.get(call);
    if (known !== undefined) return known;
    let pending: Promise<QrzResult>;
    try {
      pending = Promise.resolve(this.deps.lookup(call)).then(asResult, (error: unknown) => ({
        status: "error" as const,
        message: failureText(error),
      }));
    } catch (error) {
      pending = Promise.resolve({ status: "error" as const, message: failureText(error) });
    }
    this.entries.set(call, pending);
    // A Map keeps insertion order: its first keys are the oldest answers.
    for (const oldest of this.entries.keys()) {
      if (this.entries.size <= QRZ_CACHE_LIMIT) break;
      this.entries.delete(oldest);
    }
    void pending.then((result) => {
      // An error is not kept, so the next line that shows this caller asks again; a cache
      // emptied meanwhile may already hold a newer request, which stays.
      if (result.status === "error" && this.entries.get(call) === pending) this.entries.delete(call);
    });
    return pending;
  }

  /**
   * Works out one line's answer and hands it to `apply`: at once for no callsign and for the
   * demo answer, else "loading" and then the answer once it settles. The returned action
   * stops a pending answer from reaching `apply` (the line went or changed).
   */
  answerFor(call: string | null | undefined, demo: boolean, apply: (answer: QrzAnswer) => void): () => void {
    if (call === null || call === undefined || call === "") {
      apply(null);
      return () => {};
    }
    if (demo || !this.deps.insideShell()) {
      apply(demoQrzAnswer(call));
      return () => {};
    }
    let live = true;
    const pending = this.fetch(call);
    apply("loading");
    void pending.then((result) => {
      if (live) apply(result);
    });
    return () => {
      live = false;
    };
  }

  /** Empties the cache, raises the generation and makes every shown line look up again. */
  clear(): void {
    this.entries.clear();
    this.gen += 1;
    for (const hook of [...this.hooks]) hook();
  }

  /** Registers a line's redraw hook; the returned action removes it. */
  subscribe(hook: () => void): () => void {
    this.hooks.add(hook);
    return () => {
      this.hooks.delete(hook);
    };
  }
}

/** The one line of text for an answer: name and place joined by " · ", or null for nothing. */
export function qrzLineText(answer: QrzAnswer): string | null {
  if (answer === null || answer === "loading" || answer.status !== "ok") return null;
  const info = answer.info;
  if (info === null || typeof info !== "object") return null;
  const place = [info.city, info.state].filter((part) => typeof part === "string" && part !== "").join(", ");
  const line = [info.name, place].filter((part) => typeof part === "string" && part !== "").join(" · ");
  return line === "" ? null : line;
}
