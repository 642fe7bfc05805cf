// Benchmark (a script, not a test): the built page with the sample state and a stand-in for
// the desktop program that sends 20 events a second of every kind (100 a second in all) for
// 60 s, in Debian's Chromium. Reports long tasks, frame times and JS heap growth.
//
//   npm run build && node bench/events.bench.mjs [seconds] [events a second of each kind]
//   (0 events a second measures the page's own quarter-second redraw alone; BENCH_PROFILE=1
//   adds the script time by function over 10 s.)

import { readFile } from "node:fs/promises";
import path from "node:path";
import { transform } from "esbuild";
import { openBrowser, startServer, webDir } from "../tests/e2e/harness.mjs";

const seconds = Number(process.argv[2] ?? 60);
const rate = Number(process.argv[3] ?? 20);

/** The page's own sample state, taken from its source and marked as live (not demo). */
async function sampleState() {
  const source = await readFile(path.join(webDir, "src", "demo.ts"), "utf8");
  const { code } = await transform(source, { loader: "ts", format: "esm" });
  const mod = await import("data:text/javascript;base64," + Buffer.from(code).toString("base64"));
  const s = mod.demoState();
  s.demo = false;
  for (const h of s.hotspots) h.demo = false;
  for (const r of s.radios) r.demo = false;
  for (const part of [s.udp, s.meshcore, s.ftm400]) part.demo = false;
  return s;
}

/** Runs in the page before its script: answers commands, sends the events, measures. */
function benchBridge({ state, rate }) {
  const listeners = new Map();
  let nextId = 1;
  const emit = (event, payload) => {
    for (const [id, l] of listeners) if (l.event === event) l.handler({ event, id, payload });
  };
  window.__harnwick = {
    invoke(name, args) {
      if (name === "get_state") return Promise.resolve(structuredClone(state));
      if (name === "ping_hosts") {
        return new Promise((r) =>
          setTimeout(() => r(args.hosts.slice(0, 16).map((host, i) => ({ host, ok: i % 7 !== 3, ms: 5 + ((i * 37) % 90) }))), 30),
        );
      }
      if (name === "check_update") return Promise.resolve({ current: "0.0.24", latest: "0.0.24", available: false, url: null, notes: null });
      return new Promise(() => {});
    },
    listen(event, handler) {
      const id = nextId++;
      listeners.set(id, { event, handler });
      return Promise.resolve(id);
    },
    unlisten(_event, id) {
      listeners.delete(id);
      return Promise.resolve();
    },
  };

  // What is measured.
  const m = (window.__bench = { longTasks: [], frames: [], loaf: [], events: 0, running: false });
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (m.running) m.longTasks.push(e.duration);
  }).observe({ type: "longtask", buffered: false });
  // Long animation frames split a slow frame into script time and rendering time.
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        if (!m.running) continue;
        const script = e.scripts.reduce((sum, s) => sum + s.duration, 0);
        const render = e.renderStart ? e.startTime + e.duration - e.renderStart : 0;
        const layout = e.styleAndLayoutStart ? e.startTime + e.duration - e.styleAndLayoutStart : 0;
        m.loaf.push({ duration: e.duration, script, render, layout });
      }
    }).observe({ type: "long-animation-frame", buffered: false });
  } catch {
    // Not offered by this browser.
  }
  let last = 0;
  const frame = (t) => {
    if (m.running && last) m.frames.push(t - last);
    last = t;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);

  // Twenty events a second of each of the five kinds, each a fresh record.
  let n = 0;
  m.start = () => {
    m.running = true;
    if (rate <= 0) return;
    m.timer = setInterval(() => {
      n++;
      const dmr = structuredClone(state.hotspots[0]);
      dmr.live[0].elapsedMs = n * 50;
      dmr.piTime = `20:${String(Math.floor(n / 60) % 60).padStart(2, "0")}:${String(n % 60).padStart(2, "0")}`;
      dmr.heard = Array.from({ length: 50 }, (_, i) => ({ ...state.hotspots[0].heard[i % 4], seq: n * 50 + i }));
      emit("hotspot-update", dmr);
      const radio = { ...state.radios[n % 2], freqHz: 14074000 + (n % 1000) * 10, transmitting: n % 40 < 10 };
      emit("radio-update", radio);
      const decodes = Array.from({ length: 60 }, (_, i) => ({ ...state.udp.decodes[i % 8], seq: n * 60 - i, snr: -20 + ((n + i) % 30) }));
      emit("udp-update", { ...state.udp, decodes });
      const messages = Array.from({ length: 40 }, (_, i) => ({ ...state.meshcore.messages[i % 3], seq: n * 40 - i }));
      const nodes = Array.from({ length: 30 }, (_, i) => ({ ...state.meshcore.nodes[i % 7], heardAgoS: (n + i) * 7 }));
      emit("mesh-update", { ...state.meshcore, messages, nodes, contacts: n % 100 });
      const heard = Array.from({ length: 40 }, (_, i) => ({ ...state.ftm400.heard[i % 3], seq: n * 40 - i }));
      emit("ftm-update", { ...state.ftm400, heard, lines: n });
      m.events += 5;
    }, 1000 / rate);
  };
  m.stop = () => {
    m.running = false;
    clearInterval(m.timer);
  };
}

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const mb = (bytes) => (bytes / 1048576).toFixed(2);

const server = await startServer();
const b = await openBrowser({ width: 1600, height: 900 });
try {
  const state = await sampleState();
  await b.context.addInitScript(benchBridge, { state, rate });
  await b.page.goto(server.url);
  await b.page.locator('[data-tile="hs:dmr"]').waitFor();
  // Open the panels so their lists are drawn too.
  for (const name of ["Show nodes and messages", "Show stations", "Show details", "Show last heard"]) {
    await b.page.getByRole("button", { name }).first().click();
  }
  const cdp = await b.context.newCDPSession(b.page);
  const heap = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    return (await cdp.send("Runtime.getHeapUsage")).usedSize;
  };
  await b.page.waitForTimeout(3000);
  const heapStart = await heap();
  const heapSamples = [];
  await b.page.evaluate(() => window.__bench.start());
  if (process.env.BENCH_PROFILE) {
    // Where the page's script time goes, by function (self time), over 10 s.
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.start");
    await b.page.waitForTimeout(10_000);
    const { profile } = await cdp.send("Profiler.stop");
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const self = new Map();
    for (const id of profile.samples) {
      const f = byId.get(id).callFrame;
      const key = `${f.functionName || "(anonymous)"} ${f.url.split("/").pop()}:${f.lineNumber + 1}`;
      self.set(key, (self.get(key) ?? 0) + 1);
    }
    for (const [key, n] of [...self].sort((x, y) => y[1] - x[1]).slice(0, 25)) {
      console.log(`${((100 * n) / profile.samples.length).toFixed(1)}% ${key}`);
    }
  }
  for (let s = 10; s <= seconds; s += 10) {
    await b.page.waitForTimeout(10_000);
    heapSamples.push([s, await heap()]);
  }
  const rest = seconds % 10;
  if (rest) await b.page.waitForTimeout(rest * 1000);
  const got = await b.page.evaluate(() => {
    window.__bench.stop();
    return { longTasks: window.__bench.longTasks, frames: window.__bench.frames, loaf: window.__bench.loaf, events: window.__bench.events };
  });
  const heapEnd = await heap();
  const frames = got.frames.slice().sort((a, c) => a - c);
  const tasks = got.longTasks.slice().sort((a, c) => a - c);
  console.log(`events sent: ${got.events} in ${seconds} s (${(got.events / seconds).toFixed(0)}/s)`);
  console.log(`long tasks: ${tasks.length}, over 50 ms: ${tasks.filter((d) => d > 50).length}, longest: ${tasks.length ? tasks.at(-1).toFixed(0) : 0} ms`);
  console.log(
    `frames: ${frames.length}, p50 ${pct(frames, 50).toFixed(1)} ms, p95 ${pct(frames, 95).toFixed(1)} ms, ` +
      `p99 ${pct(frames, 99).toFixed(1)} ms, longest ${frames.at(-1).toFixed(1)} ms, over 50 ms: ${frames.filter((f) => f > 50).length}`,
  );
  if (got.loaf.length) {
    const part = (k) => got.loaf.map((e) => e[k]).sort((a, c) => a - c);
    const [scripts, renders, layouts] = [part("script"), part("render"), part("layout")];
    console.log(
      `long animation frames: ${got.loaf.length}; script per frame p50 ${pct(scripts, 50).toFixed(0)} ms, ` +
        `p95 ${pct(scripts, 95).toFixed(0)} ms, max ${scripts.at(-1).toFixed(0)} ms; rendering (style, layout, paint) ` +
        `p50 ${pct(renders, 50).toFixed(0)} ms, p95 ${pct(renders, 95).toFixed(0)} ms, max ${renders.at(-1).toFixed(0)} ms; ` +
        `style and layout max ${layouts.at(-1).toFixed(0)} ms`,
    );
  }
  console.log(`JS heap after GC: start ${mb(heapStart)} MB, end ${mb(heapEnd)} MB, growth ${mb(heapEnd - heapStart)} MB`);
  console.log(`heap every 10 s: ${heapSamples.map(([s, v]) => `${s}s ${mb(v)}`).join(", ")}`);
  if (b.outside.length) console.log(`requests beyond the machine (aborted): ${b.outside.length}`);
} finally {
  await b.close();
  await server.close();
}
