// Shared pieces of the browser suites: a tiny static server for web/dist on 127.0.0.1, and
// Debian's Chromium driven by playwright-core with a throw-away profile. The weather tile's
// forecast request is answered from a recorded-shape fixture; every other request that does
// not go to the loopback server is aborted. The server sends the page's content policy, the
// same text the program sends, and a browser fails on closing when that policy refused
// anything the page did. The browser draws with the DejaVu faces alone (fonts.conf), those a
// Linux desktop falls back to for the themes' Windows fonts. Without /usr/bin/chromium a suite
// that imports this is skipped (by hand) or fails (under scripts/test): see missingTool.mjs.

import { createServer } from "node:http";
import { mkdtemp, readFile, rm, mkdir } from "node:fs/promises";
import { existsSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { executable, skipSuiteForMissingTool } from "./missingTool.mjs";
import { artefactDir, distDir, webDir } from "./paths.mjs";

export { artefactDir, distDir, webDir };

const here = path.dirname(fileURLToPath(import.meta.url));
const CHROMIUM = "/usr/bin/chromium";
const FONTS = path.join(here, "fonts.conf");
if (!executable(CHROMIUM)) skipSuiteForMissingTool("chromium", `${CHROMIUM} is missing or cannot be run`);
export const WEATHER_HOST = "api.open-meteo.com";
/** The forecast answer the weather tile gets unless a test answers otherwise. */
export const weatherAnswer = JSON.parse(await readFile(path.join(here, "weather-answer.json"), "utf8"));
/** The page's Content-Security-Policy header, from the file the program compiles in. */
export const pagePolicy = (await readFile(path.join(webDir, "content-security-policy.txt"), "utf8")).trim();

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".svg": "image/svg+xml",
  ".json": "application/json",
};

/** Serves web/dist on 127.0.0.1 at a free port. */
export async function startServer() {
  if (!existsSync(path.join(distDir, "index.html"))) {
    throw new Error(`${distDir} has no index.html: build the page first (npm run build)`);
  }
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url ?? "/", "http://127.0.0.1");
      let rel = decodeURIComponent(url.pathname);
      if (rel === "/") rel = "/index.html";
      const file = path.resolve(distDir, "." + rel);
      if (!file.startsWith(distDir + path.sep)) {
        res.writeHead(403).end();
        return;
      }
      const body = await readFile(file);
      res.writeHead(200, {
        "content-type": TYPES[path.extname(file)] ?? "application/octet-stream",
        "content-security-policy": pagePolicy,
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

const FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

function isLoopback(url) {
  try {
    const u = new URL(url);
    if (u.protocol === "data:" || u.protocol === "blob:" || u.protocol === "about:") return true;
    return u.hostname === "127.0.0.1" || u.hostname === "localhost" || u.hostname === "[::1]";
  } catch {
    return false;
  }
}

/**
 * A fresh browser with its own profile folder (removed by close()). `outside` collects the
 * non-loopback requests that were aborted; `weather` the forecast requests, which `onWeather`
 * answers (by default the fixture, status 200; a test may replace it); `policyReports` every
 * refusal of the page's content policy in any of its pages ({directive, blocked, sample}).
 * close() fails when a refusal is left there: a test that provokes one takes it out first. With
 * `scrollbars` the browser draws scrollbars that take room, as the desktop window does
 * (headless Chromium hides them unless told otherwise).
 */
export async function openBrowser({ width = 1180, height = 780, reducedMotion = "no-preference", scrollbars = false } = {}) {
  const profile = await mkdtemp(path.join(tmpdir(), "harnwick-page-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: FLAGS,
    ignoreDefaultArgs: scrollbars ? ["--hide-scrollbars"] : [],
    viewport: { width, height },
    reducedMotion,
    timezoneId: "Europe/London",
    locale: "en-GB",
    env: { ...process.env, FONTCONFIG_FILE: FONTS },
  });
  const outside = [];
  const weather = [];
  const policyReports = [];
  await context.exposeBinding("__policyReport", (_source, report) => policyReports.push(report));
  await context.addInitScript(() => {
    document.addEventListener(
      "securitypolicyviolation",
      (e) => window.__policyReport({ directive: e.effectiveDirective, blocked: e.blockedURI, sample: e.sample }),
      true,
    );
  });
  const browser = {
    onWeather: (route) =>
      route.fulfill({
        status: 200,
        contentType: "application/json",
        headers: { "access-control-allow-origin": "*" },
        body: JSON.stringify(weatherAnswer),
      }),
  };
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (isLoopback(url)) return route.continue();
    if (new URL(url).hostname === WEATHER_HOST) {
      weather.push(url);
      return browser.onWeather(route);
    }
    outside.push(url);
    return route.abort();
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return Object.assign(browser, {
    context,
    page,
    outside,
    weather,
    policyReports,
    async close() {
      await context.close().catch(() => {});
      await rm(profile, { recursive: true, force: true });
      if (policyReports.length > 0) {
        const distinct = [...new Set(policyReports.map((r) => JSON.stringify(r)))];
        throw new Error(`the page's content policy refused ${policyReports.length} time(s): ${distinct.join(", ")}`);
      }
    },
  });
}

export async function screenshot(page, name) {
  await mkdir(artefactDir, { recursive: true });
  const file = path.join(artefactDir, name);
  await page.screenshot({ path: file });
  return file;
}

/**
 * A stand-in for the desktop shell's bridge, put into the page before its script runs. Every
 * command call waits in `__fake.pending` until the test settles it; listeners are recorded in
 * registration order, and `__fake.emit(name, payload)` delivers an event as the shell would.
 */
export function fakeBridgeScript() {
  const fake = {
    pending: [],
    calls: [],
    listens: [],
    unlistens: [],
    listeners: new Map(),
    nextId: 1,
    settle(name, ok, value) {
      const i = fake.pending.findIndex((p) => p.name === name);
      if (i < 0) return false;
      const [p] = fake.pending.splice(i, 1);
      if (ok) p.resolve(value);
      else p.reject(value);
      return true;
    },
    emit(event, payload) {
      for (const [id, l] of fake.listeners) if (l.event === event) l.handler({ event, id, payload });
    },
  };
  window.__fake = fake;
  window.__harnwick = {
    invoke(name, args) {
      fake.calls.push({ name, args: JSON.parse(JSON.stringify(args)) });
      return new Promise((resolve, reject) => fake.pending.push({ name, args, resolve, reject }));
    },
    listen(event, handler) {
      const id = fake.nextId++;
      fake.listens.push(event);
      fake.listeners.set(id, { event, handler });
      return Promise.resolve(id);
    },
    unlisten(event, id) {
      fake.unlistens.push([event, id]);
      fake.listeners.delete(id);
      return Promise.resolve();
    },
  };
}

/** Waits until the page has called `name` and answers it (ok) or fails it with `value`. */
export async function settle(page, name, ok, value) {
  await page.waitForFunction((n) => window.__fake.pending.some((p) => p.name === n), name);
  await page.evaluate(([n, o, v]) => window.__fake.settle(n, o, v), [name, ok, value]);
}

export async function emit(page, event, payload) {
  await page.evaluate(([e, p]) => window.__fake.emit(e, p), [event, payload]);
}
