// The data tiles on the built page: the sample dashboard in a plain browser, and the tiles
// driven by a stand-in for the desktop shell's bridge (events, ping answers, the weather
// request answered by route interception, hostile texts).

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { emit, fakeBridgeScript, openBrowser, settle, startServer, weatherAnswer } from "./harness.mjs";
import { hotspotView, stateView } from "./fixtures.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  await server?.close();
});

/**
 * Runs `fn` with a fresh browser on the page (with the fake bridge when `shell`), the page's
 * clock installed at `clockAt` when given, and checks that nothing else left the machine.
 */
async function withPage({ shell = false, clockAt = null, storage = {}, width = 1600, height = 900 } = {}, fn) {
  const b = await openBrowser({ width, height });
  const errors = [];
  b.page.on("pageerror", (e) => errors.push(String(e)));
  try {
    if (shell) await b.context.addInitScript(fakeBridgeScript);
    await b.context.addInitScript((items) => {
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    }, storage);
    if (clockAt) {
      await b.page.clock.install({ time: new Date(clockAt) });
      await b.page.clock.pauseAt(new Date(Date.parse(clockAt) + 1000));
    }
    await b.page.goto(server.url);
    if (clockAt) await b.page.clock.runFor(100);
    await fn(b.page, b);
    assert.deepEqual(errors, [], "the page threw");
    assert.deepEqual(b.outside, [], "requests beyond the loopback server");
  } finally {
    await b.close();
  }
}

const tile = (page, id) => page.locator(`[data-tile="${id}"]`);
const text = (locator) => locator.textContent();
const fake = (page, expr, arg) => page.evaluate(expr, arg);
/**
 * Steps the page's installed clock a frame at a time (effects run after a frame) until
 * `done()` holds, giving the browser real time to answer in between; a hang guard only.
 */
async function stepUntil(page, done) {
  for (let i = 0; i < 100 && !(await done()); i++) {
    await page.clock.runFor(20);
    await page.waitForTimeout(50);
  }
}

/** Waits for the dialog an action opened and closes it. */
async function closeDialog(page) {
  const dialog = page.getByRole("dialog");
  await dialog.waitFor();
  await dialog.getByRole("button", { name: "Close" }).click();
  await dialog.waitFor({ state: "detached" });
}
const pingCalls = (page) => fake(page, () => window.__fake.calls.filter((c) => c.name === "ping_hosts").map((c) => c.args.hosts));

describe("the sample dashboard", () => {
  test("no tile is an empty frame", async () => {
    await withPage({}, async (page) => {
      await tile(page, "hs:dmr").waitFor();
      for (const id of ["radio", "udp", "clock", "mesh", "health", "weather", "ftm", "net"]) {
        const body = await tile(page, id).locator("section > :not(header)").count();
        assert.ok(body > 0, `${id} has content under its header`);
      }
      assert.equal(await tile(page, "radio").getByTestId("radio-compact").count(), 2);
      assert.equal(await tile(page, "radio").getByRole("button", { name: "Both" }).getAttribute("data-on"), "true");
      assert.equal(await tile(page, "udp").locator("tbody tr").count(), 8);
      assert.equal(await text(tile(page, "mesh").getByTestId("mesh-contacts")), "7");
      assert.equal(await tile(page, "health").getByTestId("pi-row").count(), 2);
      assert.match(await text(tile(page, "health")), /up 14d 6h/);
      assert.match(await text(tile(page, "ftm").getByTestId("ftm-gps")), /IO91wm/);
      assert.equal(await text(tile(page, "weather").getByTestId("weather-temp")), "8°");
      assert.equal(await text(tile(page, "weather").getByTestId("weather-credit")), "Demo weather · for IO85");
      assert.equal(await text(tile(page, "weather").getByTestId("weather-wind")), "14 mph SW");
      assert.equal(await text(tile(page, "weather").getByTestId("weather-rain")), "0.2 mm · 70%");
      assert.equal(await tile(page, "weather").getByTestId("weather-icon").getAttribute("data-icon"), "rain");
      // The wind from the south-west blows toward the north-east.
      assert.match(await tile(page, "weather").getByTestId("wind-arrow").getAttribute("style"), /rotate\(45deg\)/);
      // Outside the desktop program the network tile makes up its answers: 6 rows, all up.
      await tile(page, "net").getByTestId("ping-summary").waitFor();
      assert.equal(await tile(page, "net").getByTestId("ping-row").count(), 6);
      assert.equal(await text(tile(page, "net").getByTestId("ping-summary")), "6 of 6 up");
      assert.match(await text(tile(page, "net").getByTestId("ping-latest").first()), /^\d+(\.\d)? ms$/);
      assert.match(await text(tile(page, "net")), /EVERY2 s/);
      assert.ok((await tile(page, "clock").getByTestId("map-land").getAttribute("d")).length > 1000, "the land is drawn");
      assert.ok((await tile(page, "clock").getByTestId("map-night").getAttribute("d")).length > 20, "the night side is drawn");
    });
  });

  test("picking a radio shows it alone with its VFOs, and the choice holds after a reload", async () => {
    await withPage({}, async (page) => {
      const radio = tile(page, "radio");
      await radio.getByRole("button", { name: "Rig 2" }).click();
      assert.equal(await page.evaluate(() => localStorage.getItem("zav-radio-view")), "vhf");
      const detail = radio.getByTestId("radio-detail");
      await detail.waitFor();
      // Split, receiving on A and sending on B while transmitting.
      const a = detail.getByTestId("vfo-A");
      const b = detail.getByTestId("vfo-B");
      assert.match(await text(a), /144\.300\.000MHz/);
      assert.equal(await a.locator(".pill", { hasText: "RX" }).count(), 1);
      assert.equal(await a.locator(".mode-tile").getAttribute("data-tx"), "true");
      assert.equal(await a.locator(".dial").getAttribute("data-tx"), "false");
      assert.equal(await b.locator(".pill", { hasText: "TX" }).getAttribute("data-tone"), "bad");
      assert.equal(await b.locator(".dial").getAttribute("data-tx"), "true");
      assert.equal(await detail.locator(".pill", { hasText: "Split" }).count(), 1);
      // Demo radios have no Edit or Remove.
      assert.equal(await radio.getByRole("button", { name: "Edit" }).count(), 0);
      await page.reload();
      await radio.getByTestId("radio-detail").waitFor();
      assert.equal(await radio.getByRole("button", { name: "Rig 2" }).getAttribute("data-on"), "true");
      await radio.getByRole("button", { name: "Both" }).click();
      assert.equal(await radio.getByTestId("radio-compact").count(), 2);
      assert.equal(await page.evaluate(() => localStorage.getItem("zav-radio-view")), "both");
    });
  });

  test("the MeshCore and FTM-400 panels open and close under their toggles", async () => {
    await withPage({}, async (page) => {
      const mesh = tile(page, "mesh");
      const show = mesh.getByRole("button", { name: "Show nodes and messages" });
      assert.equal(await show.getAttribute("aria-expanded"), "false");
      await show.click();
      const hide = mesh.getByRole("button", { name: "Hide nodes and messages" });
      assert.equal(await hide.getAttribute("aria-expanded"), "true");
      assert.equal(await mesh.getByTestId("mesh-nodes").locator("li").count(), 7);
      assert.equal(await mesh.getByTestId("mesh-messages").locator("li").count(), 3);
      assert.match(await text(mesh.getByTestId("mesh-nodes").locator("li").first()), /^USRFeorin T11440s$/);
      await hide.click();
      assert.equal(await mesh.getByTestId("mesh-panel").count(), 0);

      const ftm = tile(page, "ftm");
      await ftm.getByRole("button", { name: "Show stations" }).click();
      assert.equal(await ftm.getByTestId("ftm-panel").locator("li").count(), 3);
      assert.match(await text(ftm.getByTestId("ftm-newest")), /12 km · NE 48°/);

      const net = tile(page, "net");
      await net.getByRole("button", { name: "Show details" }).click();
      const details = net.getByTestId("ping-details");
      assert.deepEqual(await details.locator("th").allTextContents(), ["Device", "Avg", "Min", "Max", "Jitter", "Loss", "Details"]);
      assert.match(await text(details), /Times in milliseconds over the last 40 pings\./);
    });
  });
});

describe("the ham clock", () => {
  test("day and night at a far-west station, the daylight in two pieces", async () => {
    await withPage({ clockAt: "2025-06-21T12:00:00Z", storage: { "zav.grid": "FN31" } }, async (page) => {
      const clock = tile(page, "clock");
      await clock.getByTestId("utc-time").waitFor();
      assert.equal(await text(clock.getByTestId("utc-time")), "12:00:01");
      assert.equal(await text(clock.getByTestId("utc-date")), "SAT, 21 JUN 2025");
      assert.equal(await text(clock.getByTestId("day-of-year")), "DAY 172");
      assert.equal(await text(clock.locator("header .pill")), "Day");
      const pieces = await clock.getByTestId("daylight").evaluateAll((els) => els.map((e) => [e.style.left, e.style.width]));
      assert.equal(pieces.length, 2);
      assert.equal(pieces[0][0], "0%");
      assert.ok(Math.abs(parseFloat(pieces[0][1]) - 2.01) < 0.01);
      assert.ok(Math.abs(parseFloat(pieces[1][0]) - 38.75) < 0.01);
      // The page runs in Europe/London: sun times in British Summer Time.
      assert.equal(await text(clock.getByTestId("sun-times")), "SUN↑ 10:18↓ 01:29");
      await page.clock.fastForward(17 * 3600 * 1000);
      await page.clock.runFor(1000);
      assert.match(await text(clock.getByTestId("utc-time")), /^05:00:0\d$/);
      assert.equal(await text(clock.locator("header .pill")), "Night");
    });
  });

  test("polar day: no sun times, no daylight, no pill", async () => {
    await withPage({ clockAt: "2025-06-21T12:00:00Z", storage: { "zav.grid": "JR00" } }, async (page) => {
      const clock = tile(page, "clock");
      await clock.getByTestId("utc-time").waitFor();
      assert.equal(await text(clock.getByTestId("sun-times")), "SUN↑ —↓ —");
      assert.equal(await clock.getByTestId("daylight").count(), 0);
      assert.equal(await clock.locator("header .pill").count(), 0);
      // The sun dot is drawn wherever the sun stands.
      assert.equal(await clock.getByTestId("map-sun").count(), 1);
    });
  });

  test("a committed locator is stored upper-cased and reaches the weather tile; no locator is dropped", async () => {
    await withPage({}, async (page) => {
      const clock = tile(page, "clock");
      const chip = tile(page, "weather").locator("header .chip");
      await clock.getByTitle("Your grid square: click to change").click();
      const input = clock.getByRole("textbox", { name: "Your grid locator" });
      // The field takes the focus once it is drawn.
      await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Your grid locator");
      await input.fill("");
      await input.pressSequentially(" io85abcd");
      assert.equal((await input.inputValue()).length, 6);
      await input.fill("io85ab");
      await input.press("Enter");
      assert.equal(await page.evaluate(() => localStorage.getItem("zav.grid")), "IO85AB");
      assert.equal(await text(chip), "IO85AB");
      assert.equal(await text(clock.getByTitle("Your grid square: click to change")), "IO85AB");

      // A leading blank is trimmed; the input losing focus commits too.
      await clock.getByTitle("Your grid square: click to change").click();
      await input.fill(" io85");
      await page.locator("main").click({ position: { x: 5, y: 5 } });
      assert.equal(await page.evaluate(() => localStorage.getItem("zav.grid")), "IO85");

      for (const bad of ["IO8", "XX99"]) {
        await clock.getByTitle("Your grid square: click to change").click();
        await input.fill(bad);
        await input.press("Enter");
        assert.equal(await page.evaluate(() => localStorage.getItem("zav.grid")), "IO85");
        assert.equal(await text(chip), "IO85");
      }
    });
  });
});

/** A state with every device online and one hotspot, as the back end sends it. */
function liveState(over = {}) {
  const s = stateView();
  return {
    ...s,
    udp: { ...s.udp, configured: true, host: null, port: 2238, link: "online", program: "WSJT-X", mode: "FT8", dialHz: 14074000, band: "20m" },
    meshcore: { ...s.meshcore, configured: true, host: "192.168.1.70", port: 5000, link: "online", nodeName: "Base", freqMhz: 869.618, bwKhz: 62.5, sf: 8, batteryMv: 4100 },
    ftm400: { ...s.ftm400, configured: true, port: "/dev/ttyUSB0", baud: 9600, link: "online", lines: 12 },
    ...over,
  };
}

describe("inside the desktop program", () => {
  test("events drive the tiles; texts from the air and the back end show as text", async () => {
    await withPage({ shell: true }, async (page) => {
      await settle(page, "get_state", true, liveState());
      await tile(page, "hs:dmr").waitFor();
      const evil = '<img src=x onerror="window.__pwned=1">';
      const long = "W".repeat(600);
      const rtl = "\u202Eשלום עולם \u05D0\u05D1\u05D2";
      const s = liveState();
      await emit(page, "mesh-update", {
        ...s.meshcore,
        nodeName: evil,
        nodes: [{ name: evil, kind: "companion", heardAgoS: 5 }, { name: long, kind: "weird", heardAgoS: null }],
        messages: [
          { seq: 2, time: "10:00", from: rtl, direct: true, text: evil + long, snrDb: null },
          { seq: 1, time: "09:59", from: evil, direct: false, text: rtl, snrDb: 3.25 },
        ],
      });
      await emit(page, "ftm-update", {
        ...s.ftm400,
        gps: { fix: false, lat: null, lon: null, grid: null, altM: null, speedKmh: null, courseDeg: null, sats: null, utc: null },
        heard: [{ seq: 1, time: "10:00:00", call: evil, kind: "message", distanceKm: null, bearingDeg: 10, text: rtl + evil }],
        unrecognised: [evil, long],
      });
      await emit(page, "udp-update", {
        ...s.udp,
        decodes: [
          { seq: 3, time: "10:00:00", snr: -7, dt: 0.1, df: 1200, mode: "~", message: `CQ ${evil}` },
          { seq: 2, time: "10:00:00", snr: -7, dt: 0.1, df: 1200, mode: "~", message: long },
          { seq: 1, time: "10:00:00", snr: -7, dt: 0.1, df: 1200, mode: "~", message: rtl },
        ],
      });
      const mesh = tile(page, "mesh");
      await mesh.getByRole("button", { name: "Show nodes and messages" }).click();
      await tile(page, "ftm").getByRole("button", { name: "Show stations" }).click();
      await tile(page, "ftm").getByText(/Other lines from the radio \(2 latest\)/).click();
      await page.waitForTimeout(300);

      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      assert.equal(await page.locator('img[src="x"]').count(), 0);
      assert.equal(await text(mesh.locator("header .chip")), evil);
      assert.equal(await mesh.getByText(evil, { exact: true }).count(), 3, "chip, node name, message sender");
      assert.match(await text(mesh.getByTestId("mesh-newest")), new RegExp("^" + rtl));
      assert.equal(await text(tile(page, "ftm").locator("pre")), `${evil}\n${long}`);
      assert.match(await text(tile(page, "ftm").getByTestId("ftm-newest")), /✉ /);
      assert.equal(await text(tile(page, "ftm").getByTestId("ftm-gps")), "GPSNO FIXWaiting for a GPS fix");
      assert.equal(await text(tile(page, "udp").locator("tbody tr").first().locator("td").last()), `CQ ${evil}`);
      // Long texts wrap or are cut inside their tiles: no tile grows wider than its column.
      const widths = await page.$$eval('[data-tile="mesh"], [data-tile="ftm"], [data-tile="clock"]', (els) =>
        els.map((e) => Math.round(e.getBoundingClientRect().width)),
      );
      assert.equal(new Set(widths).size, 1, `tile widths ${widths}`);
    });
  });

  test("the tiles follow their records: not set up, connecting, offline, and a Pi without health", async () => {
    await withPage({ shell: true }, async (page) => {
      const s = stateView({ hotspots: [hotspotView("dmr", { link: "offline" }), hotspotView("ysf", { health: null })] });
      await settle(page, "get_state", true, { ...s, meshcore: { ...s.meshcore, nodeName: "Base" } });
      const mesh = tile(page, "mesh");
      await mesh.getByText("Show your MeshCore radio: nodes heard, battery and messages.").waitFor();
      assert.equal(await mesh.locator("header .pill").count(), 0);
      assert.equal(await text(mesh.locator("header .chip")), "Base");
      await mesh.getByRole("button", { name: "Set up MeshCore" }).click();
      await closeDialog(page);
      await tile(page, "ftm").getByRole("button", { name: "Choose serial port" }).waitFor();
      await tile(page, "udp").getByRole("button", { name: "Set up UDP port" }).waitFor();
      assert.deepEqual(await tile(page, "health").getByTestId("pi-row").allTextContents(), [
        "Pi dmrup —Not connected.",
        "Pi ysfup —Waiting for the first reading…",
      ]);
      assert.match(await text(tile(page, "radio")), /No radio yet\./);

      await emit(page, "mesh-update", { ...s.meshcore, configured: true, host: "10.1.1.1", port: 5000, link: "connecting", linkDetail: null });
      await mesh.getByText("CONNECTING…").waitFor();
      await emit(page, "ftm-update", { ...s.ftm400, configured: true, port: "/dev/ttyUSB0", link: "offline", linkDetail: "The port is gone." });
      await tile(page, "ftm").getByText("The port is gone.").waitFor();
      assert.equal(await text(tile(page, "ftm").locator("header .pill")), "Offline");
      // The port chip may be cut in a narrow header: its tooltip holds the whole text.
      assert.equal(await tile(page, "ftm").locator("header .chip").getAttribute("title"), "/dev/ttyUSB0 · —");
      assert.equal(await tile(page, "ftm").getByRole("button", { name: "Show stations" }).count(), 0);
      await emit(page, "udp-update", { ...s.udp, configured: true, port: 2238, link: "online" });
      await tile(page, "udp").getByText("Listening on 127.0.0.1:2238. Decodes appear here as the decoder sends them.").waitFor();
      await emit(page, "hotspot-update", hotspotView("ysf", { health: { cpuTempC: 75, load1: 0.7, uptimeS: 3600, memPct: 91, diskPct: null } }));
      const row = tile(page, "health").getByTestId("pi-row").nth(1);
      await row.getByTestId("bar-CPU").waitFor();
      const colours = await row.locator("[data-colour]").evaluateAll((els) => els.map((e) => e.getAttribute("data-colour")));
      assert.deepEqual(colours, ["--red", "--amber", "--amber", "--border"]);
      assert.match(await text(row), /up 1h 0m/);
    });
  });

  test("radios: Edit opens the dialog with the stored record, Remove calls remove_radio", async () => {
    await withPage({ shell: true }, async (page) => {
      const radioView = {
        id: "hf", name: "FT-710", source: "OmniRig rig 1", link: "online", linkDetail: null, freqHz: 14074000, mode: "USB",
        band: "20m", transmitting: false, rigStatus: null, rigType: null, freqAHz: 14074000, freqBHz: null, rxVfo: null,
        txVfo: null, split: false, stale: false, demo: false,
      };
      const config = { id: "hf", name: "FT-710", source: { kind: "omnirig", rig: 1 }, enabled: true };
      await settle(page, "get_state", true, stateView({ radios: [radioView], radioConfigs: [config] }));
      const radio = tile(page, "radio");
      const detail = radio.getByTestId("radio-detail");
      await detail.waitFor();
      assert.equal(await radio.getByRole("group", { name: "Which radio" }).count(), 0);
      assert.match(await text(detail.getByTestId("vfo-A")), /14\.074\.000MHzRX/);
      assert.equal(await detail.getByTestId("vfo-A").locator(".pill", { hasText: "TX" }).getAttribute("data-tone"), "dim");
      assert.match(await text(detail.getByTestId("vfo-B")), /Not reported by this rig/);
      assert.equal(await detail.getByTestId("vfo-B").evaluate((e) => e.style.opacity), "0.6");
      await radio.getByRole("button", { name: "Edit" }).click();
      await closeDialog(page);
      await radio.getByRole("button", { name: "Remove" }).click();
      await page.waitForFunction(() => window.__fake.pending.some((p) => p.name === "remove_radio"));
      assert.deepEqual(await fake(page, () => window.__fake.calls.filter((c) => c.name === "remove_radio")), [
        { name: "remove_radio", args: { id: "hf" } },
      ]);
      // A radio that arrives by event is added; one stale and transmitting reads No data.
      await emit(page, "radio-update", { ...radioView, id: "vhf", name: "FT-991A", source: "OmniRig rig 2", stale: true, transmitting: true });
      await radio.getByRole("button", { name: "Both" }).waitFor();
      assert.equal(await radio.getByTestId("radio-compact").count(), 2);
      assert.match(await text(radio.getByTestId("radio-compact").nth(1)), /No data/);
    });
  });

  test("pings: hosts in row order, a new host list restarts at once, late answers of the old schedule dropped", async () => {
    await withPage({ shell: true, clockAt: "2026-06-01T12:00:00Z" }, async (page) => {
      const dmr = hotspotView("dmr", { dmrAddress: "master.example", network: "BrandMeister" });
      await settle(page, "get_state", true, liveState({ hotspots: [dmr] }));
      await stepUntil(page, async () => (await pingCalls(page)).length > 0);
      const first = ["1.1.1.1", "8.8.8.8", "10.0.0.2", "master.example", "192.168.1.70"];
      assert.deepEqual(await pingCalls(page), [first]);
      const net = tile(page, "net");
      assert.deepEqual(await net.getByTestId("ping-latest").allTextContents(), ["…", "…", "…", "…", "…"]);
      assert.equal(await net.getByTestId("ping-summary").count(), 0);

      await settle(page, "ping_hosts", true, [
        { host: "1.1.1.1", ok: true, ms: 9.96 },
        { host: "8.8.8.8", ok: true, ms: 160 },
        { host: "10.0.0.2", ok: false, ms: null },
        { host: "master.example", ok: true, ms: 59.9 },
        { host: "192.168.1.70", ok: true, ms: 4 },
      ]);
      await page.clock.runFor(10);
      assert.deepEqual(await net.getByTestId("ping-latest").allTextContents(), ["10.0 ms", "160 ms", "no reply", "60 ms", "4.0 ms"]);
      // 59.9 ms reads 60 but is still green; 160 ms is red.
      const dots = await net.getByTestId("ping-strip").evaluateAll((els) => els.map((e) => e.lastElementChild.dataset.colour));
      assert.deepEqual(dots, ["--green", "--red", "--red", "--green", "--green"]);
      assert.equal(await text(net.getByTestId("ping-summary")), "4 of 5 up");
      assert.equal(await net.getByTestId("ping-summary").getAttribute("data-tone"), "warn");
      const strip = await net.getByTestId("ping-strip").first().locator("span").evaluateAll((els) => els.map((e) => e.dataset.colour));
      assert.deepEqual(strip, [...Array(9).fill("none"), "--green"]);

      // The next cycle starts after 5 s; its call is still out when the host list changes.
      await page.clock.runFor(5000);
      assert.equal((await pingCalls(page)).length, 2);
      // A change of state alone does not restart the schedule (a few frames for its effects).
      await emit(page, "hotspot-update", { ...dmr, state: "onAir" });
      await page.clock.runFor(100);
      assert.equal((await pingCalls(page)).length, 2);
      await emit(page, "hotspot-update", { ...dmr, host: "10.0.0.9" });
      await stepUntil(page, async () => (await pingCalls(page)).length > 2);
      const calls = await pingCalls(page);
      assert.equal(calls.length, 3);
      assert.deepEqual(calls[2], ["1.1.1.1", "8.8.8.8", "10.0.0.9", "master.example", "192.168.1.70"]);
      // The cancelled schedule's answer arrives late and is dropped.
      await settle(page, "ping_hosts", true, [{ host: "1.1.1.1", ok: true, ms: 222 }]);
      await page.clock.runFor(10);
      assert.equal((await net.getByTestId("ping-latest").allTextContents())[0], "10.0 ms");
      // The new schedule's failed call counts as a failed ping for every host.
      await settle(page, "ping_hosts", false, "ping failed");
      await page.clock.runFor(10);
      assert.deepEqual(await net.getByTestId("ping-latest").allTextContents(), Array(5).fill("no reply"));
      assert.equal(await text(net.getByTestId("ping-summary")), "0 of 5 up");
      assert.equal(await net.getByTestId("ping-summary").getAttribute("data-tone"), "bad");
      await net.getByRole("button", { name: "Show details" }).click();
      const internet = net.getByTestId("ping-details").locator("tbody tr").first();
      assert.deepEqual(await internet.locator("td").allTextContents(), [
        "InternetInternet", "10.0", "10.0", "10.0", "—", "50%", "Cloudflare DNS",
      ]);
    });
  });

  test("weather: the request for the locator's centre, a failure, and demo mode on and off", async () => {
    await withPage({ shell: true, clockAt: "2026-06-01T12:00:00Z" }, async (page, b) => {
      await settle(page, "get_state", true, liveState());
      await page.clock.runFor(50);
      const weather = tile(page, "weather");
      await weather.getByTestId("weather-temp").waitFor();
      assert.equal(b.weather.length, 1);
      const url = new URL(b.weather[0]);
      assert.equal(url.origin + url.pathname, "https://api.open-meteo.com/v1/forecast");
      assert.equal(url.searchParams.get("latitude"), "55.500");
      assert.equal(url.searchParams.get("longitude"), "-3.000");
      assert.equal(await text(weather.getByTestId("weather-temp")), `${Math.round(weatherAnswer.current.temperature_2m)}°`);
      assert.equal(await text(weather.getByTestId("weather-text")), "Overcast");
      assert.equal(await text(weather.getByTestId("weather-feels")), "Feels 12° · H 16° L 8°");
      // Wind from the north: the arrow points south.
      assert.match(await weather.getByTestId("wind-arrow").getAttribute("style"), /rotate\(180deg\)/);
      assert.equal(await text(weather.getByTestId("weather-wind")), "11 mph N");
      assert.match(await text(weather.getByTestId("weather-credit")), /^Open-Meteo · for IO85$/);
      assert.match(await text(weather), /13:00$/);
      assert.equal(await weather.getByTestId("weather-pill").count(), 0);

      // The next fetch, ten minutes on, fails: the reading stays, marked Old with the reason.
      b.onWeather = (route) => route.fulfill({ status: 500, body: "{}", headers: { "access-control-allow-origin": "*" } });
      await page.clock.runFor(600_000);
      await weather.getByTestId("weather-pill").waitFor();
      assert.equal(await text(weather.getByTestId("weather-pill")), "Old");
      assert.equal(await weather.getByTestId("weather-pill").getAttribute("title"), "HTTP 500");
      assert.equal(await text(weather.getByTestId("weather-text")), "Overcast");
      assert.equal(b.weather.length, 2);

      // A new locator asks again at once, for the new centre.
      await page.evaluate(() => {
        localStorage.setItem("zav.grid", "JJ00");
        window.dispatchEvent(new CustomEvent("zav-grid", { detail: "JJ00" }));
      });
      await page.waitForFunction(() => document.querySelector('[data-tile="weather"] header .chip')?.textContent === "JJ00");
      // The fetch starts from an effect, which runs after the next frame of the page's clock.
      await stepUntil(page, () => b.weather.length >= 3);
      assert.equal(b.weather.length, 3);
      assert.equal(new URL(b.weather[2]).searchParams.get("latitude"), "0.500");

      // Demo mode on shows the demo values at once; off, with no way out, never shows them.
      await page.getByRole("button", { name: "Demo mode" }).click();
      await settle(page, "set_demo", true, liveState({ demo: true }));
      await page.clock.runFor(50);
      await weather.getByText("Demo weather · for JJ00").waitFor();
      assert.equal(await text(weather.getByTestId("weather-temp")), "8°");
      assert.equal(await weather.getByTestId("weather-pill").count(), 0);
      b.onWeather = (route) => route.abort();
      await page.getByRole("button", { name: "Demo mode" }).click();
      await settle(page, "set_demo", true, liveState({ demo: false }));
      await page.clock.runFor(50);
      await weather.getByText("Cannot reach the weather service. Needs the internet.").waitFor();
      assert.equal(await text(weather.getByTestId("weather-pill")), "Offline");
      assert.equal(await weather.getByTestId("weather-temp").count(), 0);
    });
  });
});
