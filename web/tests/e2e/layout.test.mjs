// The page at every window size the window allows and in every theme, with the sample
// dashboard and with a crowded state (six hotspots in every link state, callsigns of the widest
// letters, long texts from the back end), the network tile's details open: the top bar's items
// never overlap and stay inside the window, recent-call callsigns are shown whole, nothing
// scrolls sideways, and the light theme's texts and the decode headers of every theme are
// readable. A screenshot of each case goes to web/test-results/.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { artefactDir, fakeBridgeScript, openBrowser, settle, startServer } from "./harness.mjs";
import { crowdedState, sampleUpdate } from "./fixtures.mjs";
import { probeLayout } from "./layoutProbe.mjs";

const SIZES = [
  [760, 520],
  [1180, 780],
  [1440, 900],
  [1600, 900],
  [1920, 1080],
];
const THEMES = ["dark", "light", "neon"];
// The decode table's column headers: small texts that must read well in every theme.
const DECODE_HEADERS = '[aria-label="UDP decodes"] th';
const UPDATE_DELAY_MS = 6100;

let server;
let browser;
const pages = {};

/** Both states load once in one browser; each case only resizes and switches the theme. */
before(async () => {
  server = await startServer();
  browser = await openBrowser({ width: 1180, height: 780 });

  const sample = browser.page;
  await sample.clock.install();
  await sample.goto(server.url);
  await sample.locator('[data-tile="hs:dmr"]').waitFor();
  await sample.clock.runFor(UPDATE_DELAY_MS);
  await sample.getByText("Update available 0.0.25").waitFor();
  pages.sample = sample;

  const crowded = await browser.context.newPage();
  await crowded.addInitScript(fakeBridgeScript);
  // The cards first, so that the screenshots show them.
  const cardsFirst = JSON.stringify(crowdedState().hotspots.map((h) => `hs:${h.id}`));
  await crowded.addInitScript((order) => localStorage.setItem("zav.tileOrder", order), cardsFirst);
  await crowded.clock.install();
  await crowded.goto(server.url);
  await settle(crowded, "get_state", true, crowdedState());
  await crowded.locator('[data-tile="hs:conn"]').waitFor();
  await crowded.clock.runFor(UPDATE_DELAY_MS);
  await settle(crowded, "check_update", true, sampleUpdate);
  await crowded.getByText("Update available 0.0.25").waitFor();
  pages.crowded = crowded;

  for (const page of Object.values(pages)) {
    await page.evaluate(() => document.fonts.ready);
    // The network tile's details table open, for its widest texts.
    await page.locator('[data-tile="net"]').getByRole("button", { name: "Show details" }).click();
  }
  await mkdir(artefactDir, { recursive: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

/**
 * Lets the page settle after a resize or a theme change: two frames, then any re-measure, and
 * every transition (colours fade over 0.12 s when the theme changes) run to its end.
 */
async function settled(page) {
  await page.evaluate(
    () =>
      new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 30)))),
  );
  await page.waitForFunction(() => document.getAnimations().every((a) => !(a instanceof CSSTransition)));
}

async function show(page, theme, width, height) {
  await page.setViewportSize({ width, height });
  // The chip is pressed from script: whether it can be reached is what the probe checks.
  await page.evaluate((t) => {
    const chip = [...document.querySelectorAll('[aria-label="Theme"] button')].find((b) => b.textContent === t);
    chip.click();
  }, theme);
  await settled(page);
  await settled(page);
}

for (const state of ["sample", "crowded"]) {
  describe(`the ${state} state`, () => {
    for (const theme of THEMES) {
      for (const [width, height] of SIZES) {
        test(`${theme} at ${width}x${height}`, async () => {
          const page = pages[state];
          await show(page, theme, width, height);
          assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme);
          await page.screenshot({
            path: path.join(artefactDir, `layout-${state}-${theme}-${width}x${height}.png`),
            animations: "disabled",
          });
          // Every text of the light theme; the decode headers in the others.
          const r = await page.evaluate(probeLayout, { contrast: theme === "light" ? "body *" : DECODE_HEADERS });
          assert.deepEqual(r.topBar, [], "top bar");
          assert.deepEqual(r.sideways, [], "sideways overflow");
          assert.deepEqual(r.headers, [], "card headers");
          assert.deepEqual(r.clipped, [], "recent-call callsigns cut");
          if (state === "crowded") assert.ok(r.callsigns >= 10, `recent-call callsigns found: ${r.callsigns}`);
          if (state === "sample") assert.ok(r.readable >= 4, `texts whose contrast was measured: ${r.readable}`);
          assert.deepEqual(r.low, [], "contrast below 4.5:1");
        });
      }
    }
  });
}
