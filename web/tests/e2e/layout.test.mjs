// The page at every window size the window allows and in every theme, with the sample
// dashboard and with a crowded state (six hotspots in every link state, callsigns of the widest
// letters, long texts from the back end), the network tile's details open, drawn as the desktop
// window draws it: with the faces Linux falls back to (see harness.mjs) and scrollbars that take
// room, the clocks at a time of wide digits. The top bar's items never overlap and stay inside
// the window, recent-call callsigns are shown whole, nothing scrolls sideways, a cut text shows
// an ellipsis and a tooltip, names (FTM-400) are never broken and short values never wrapped,
// and the light theme's texts and the decode headers of every theme are readable. A screenshot
// of each case goes to web/test-results/.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { artefactDir, fakeBridgeScript, openBrowser, settle, startServer } from "./harness.mjs";
import { crowdedState, sampleUpdate } from "./fixtures.mjs";
import { probeLayout, probeTexts } from "./layoutProbe.mjs";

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
// The clocks' boxes are measured while the clocks show narrow digits; each case is then looked at
// with the clocks at a time of some of the widest (a winter date: UTC and local read the same).
const NARROW_TIME = new Date("2026-01-14T11:11:11Z");
const WIDE_TIME = new Date("2026-01-14T22:05:36Z");

let server;
let browser;
const pages = {};

/** Both states load once in one browser; each case only resizes and switches the theme. */
before(async () => {
  server = await startServer();
  // Scrollbars that take room, as the window draws them.
  browser = await openBrowser({ width: 1180, height: 780, scrollbars: true });

  const sample = browser.page;
  await sample.clock.install({ time: NARROW_TIME });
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
  await crowded.clock.install({ time: NARROW_TIME });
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

/** Sets the page's clock and lets the clocks tick to that time. */
async function clockAt(page, time) {
  await page.clock.setSystemTime(new Date(time.getTime() - 1000));
  await page.clock.runFor(1000);
}

async function show(page, theme, width, height) {
  await clockAt(page, NARROW_TIME);
  await page.setViewportSize({ width, height });
  // The chip is pressed from script: whether it can be reached is what the probe checks.
  await page.evaluate((t) => {
    const chip = [...document.querySelectorAll('[aria-label="Theme"] button')].find((b) => b.textContent === t);
    chip.click();
  }, theme);
  await settled(page);
  await settled(page);
  await clockAt(page, WIDE_TIME);
  await settled(page);
}

// The faces each theme's texts are drawn in here: the themes' Windows fonts fall back to DejaVu,
// the bundled faces are their own. The layout cases below are only worth as much as this holds.
test("each theme draws with the faces a Linux desktop falls back to", async () => {
  const page = pages.sample;
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send("DOM.enable");
    await cdp.send("CSS.enable");
    const faceOf = async (selector) => {
      const { root } = await cdp.send("DOM.getDocument", { depth: 0 });
      const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector });
      assert.ok(nodeId, `${selector} not found`);
      const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
      return [...new Set(fonts.map((f) => f.familyName.replace(/ (SemiBold|Bold|Medium)$/, "")))].join(",");
    };
    const expected = {
      dark: { text: "Rajdhani", mono: "DejaVu Sans Mono", display: "Orbitron" },
      light: { text: "DejaVu Sans", mono: "DejaVu Sans Mono", display: "Orbitron" },
      neon: { text: "DejaVu Sans Mono", mono: "DejaVu Sans Mono", display: "DejaVu Sans Mono" },
    };
    for (const theme of THEMES) {
      await show(page, theme, 1180, 780);
      const drawn = {
        text: await faceOf('[aria-label="Theme"] button'),
        mono: await faceOf(".topbar .mono"),
        display: await faceOf(".app-name"),
      };
      assert.deepEqual(drawn, expected[theme], theme);
    }
  } finally {
    await cdp.detach();
  }
});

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
          const t = await page.evaluate(probeTexts, {});
          if (state === "crowded") assert.ok(r.callsigns >= 10, `recent-call callsigns found: ${r.callsigns}`);
          if (state === "sample") assert.ok(r.readable >= 4, `texts whose contrast was measured: ${r.readable}`);
          // Every list at once, so that a failure names all that is wrong in the case.
          const faults = {
            "top bar": r.topBar,
            "sideways overflow": r.sideways,
            "card headers": r.headers,
            "recent-call callsigns cut": r.clipped,
            "contrast below 4.5:1": r.low,
            "texts cut without an ellipsis and a tooltip": t.cut,
            "names broken over two lines": t.broken,
            "short values wrapped": t.wrapped,
          };
          assert.deepEqual(faults, Object.fromEntries(Object.keys(faults).map((k) => [k, []])));
        });
      }
    }
  });
}
