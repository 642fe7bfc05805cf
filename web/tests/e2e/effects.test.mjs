// Reduced effects: the page drops its costly effects by itself when it is drawn in software.
// The suites' Chromium runs with --disable-gpu, so its WebGL is a software rasteriser.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { openBrowser, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  await server?.close();
});

/** The effects the page chose and the computed styles that they change. */
async function look(query) {
  const b = await openBrowser();
  const errors = [];
  b.page.on("pageerror", (e) => errors.push(String(e)));
  try {
    await b.page.goto(server.url + query);
    await b.page.locator('[data-tile="hs:dmr"] .eqbars > b').first().waitFor();
    const got = await b.page.evaluate(() => {
      const style = (sel) => getComputedStyle(document.querySelector(sel));
      const gl = document.createElement("canvas").getContext("webgl");
      const debug = gl?.getExtension("WEBGL_debug_renderer_info");
      return {
        effects: document.documentElement.dataset.effects,
        renderer: gl ? gl.getParameter(debug ? debug.UNMASKED_RENDERER_WEBGL : gl.RENDERER) : "no WebGL",
        cardBlur: style(".card").backdropFilter,
        cardShadow: style(".card").boxShadow,
        cornerFilter: getComputedStyle(document.querySelector(".card"), "::before").filter,
        globeFilter: style('[data-tile="clock"] [style*="drop-shadow"]').filter,
        eqTiming: style(".eqbars > b").animationTimingFunction,
        eqName: style(".eqbars > b").animationName,
      };
    });
    assert.deepEqual(errors, [], "the page threw");
    assert.deepEqual(b.outside, [], "requests beyond the loopback server");
    return got;
  } finally {
    await b.close();
  }
}

describe("reduced effects", () => {
  test("a software renderer gets reduced effects: no blurs or glow filters, stepped animations", async () => {
    const got = await look("");
    assert.match(got.renderer, /swiftshader|llvmpipe|softpipe|software|no WebGL/i, "the suites' browser draws in software");
    assert.equal(got.effects, "reduced");
    assert.equal(got.cardBlur, "none");
    assert.doesNotMatch(got.cardShadow, /26px/);
    assert.equal(got.cornerFilter, "none");
    assert.equal(got.globeFilter, "none");
    // The equaliser still moves, a few steps a cycle, by filling its bars.
    assert.equal(got.eqName, "eq-fill");
    assert.match(got.eqTiming, /^steps\(/);
  });

  test("the address can ask for the full effects, which keep every blur and glow", async () => {
    const got = await look("?effects=full");
    assert.equal(got.effects, "full");
    assert.match(got.cardBlur, /blur\(8px\)/);
    assert.match(got.cardShadow, /26px/);
    assert.match(got.cornerFilter, /drop-shadow/);
    assert.match(got.globeFilter, /drop-shadow/);
    assert.equal(got.eqName, "eq-bounce");
    assert.doesNotMatch(got.eqTiming, /steps/);
  });
});

describe("drawing little", () => {
  test("with reduced effects every animation is held, and the equaliser moves in whole steps, all bars at once", async () => {
    const b = await openBrowser();
    try {
      await b.page.goto(server.url + "?effects=reduced");
      await b.page.locator('[data-tile="hs:dmr"] .eqbars > b').first().waitFor();
      await b.page.evaluate(() => document.querySelector('[data-tile="hs:dmr"] .eqbars').scrollIntoView());
      const sample = () =>
        b.page.evaluate(() => {
          const bars = [...document.querySelectorAll('[data-tile="hs:dmr"] .eqbars:not(.still) > b')];
          const anims = bars.map((el) => el.getAnimations()[0]);
          return {
            states: [...new Set(document.getAnimations().filter((a) => "animationName" in a).map((a) => a.playState))],
            name: anims[0].animationName,
            times: [...new Set(anims.map((a) => a.currentTime))],
            fills: bars.map((el) => getComputedStyle(el).backgroundSize).join(" "),
          };
        });
      const first = await sample();
      await b.page.waitForTimeout(1000);
      const later = await sample();
      assert.deepEqual(first.states, ["paused"]);
      assert.equal(first.name, "eq-fill", "a background fill: repainted, never laid out again");
      for (const s of [first, later]) {
        assert.equal(s.times.length, 1, "every bar at the same time");
        assert.equal(s.times[0] % 200, 0, "a whole step");
      }
      assert.ok(later.times[0] > first.times[0], "the bars moved on");
      assert.notEqual(later.fills, first.fills);
    } finally {
      await b.close();
    }
  });

  test("the update lamp is amber in both looks, with the small glow of the reduced look there", async () => {
    for (const [query, glow] of [
      ["?effects=full", /^rgba\((\d+), (\d+), (\d+), 0\.6\) 0px 0px 10px 0px, rgba\(\1, \2, \3, 0\.6\) 0px 0px 22px 0px$/],
      ["?effects=reduced", /^rgba\((\d+), (\d+), (\d+), 0\.6\) 0px 0px 4px 0px$/],
    ]) {
      const b = await openBrowser();
      try {
        await b.page.clock.install({ time: new Date("2026-06-01T12:00:00Z") });
        await b.page.goto(server.url + query);
        await b.page.clock.runFor(6500); // the sample's update notice
        const lamp = b.page.getByTestId("update-lamp");
        await lamp.waitFor();
        const got = await lamp.evaluate((el) => ({
          amber: getComputedStyle(document.documentElement).getPropertyValue("--amber").trim().split(/\s+/).join(", "),
          background: getComputedStyle(el).backgroundColor,
          shadow: getComputedStyle(el).boxShadow,
        }));
        assert.equal(got.background, `rgb(${got.amber})`, query);
        const rings = glow.exec(got.shadow);
        assert.ok(rings, `${query}: ${got.shadow}`);
        assert.equal(rings.slice(1, 4).join(", "), got.amber, query);
        if (query === "?effects=reduced") {
          // Nothing else moves in the window at the main area's top, so the stepper slept until
          // the lamp came: its start woke it, and the lamp steps on.
          const shown = () => lamp.evaluate((el) => el.getAnimations()[0].currentTime);
          const first = await shown();
          await b.page.clock.runFor(1000);
          assert.ok((await shown()) > first, "the reduced look's lamp blinks");
        }
      } finally {
        await b.close();
      }
    }
  });

  test("parts outside the window skip their clocks and pings, and show their latest state when they come back", async () => {
    // At 1180x780 the main area's top shows neither the network tile nor the cards, its bottom not the ham clock.
    const b = await openBrowser({ width: 1180, height: 780 });
    try {
      const page = b.page;
      await page.clock.install({ time: new Date("2026-06-01T12:00:00Z") });
      await page.clock.pauseAt(new Date("2026-06-01T12:00:01Z"));
      await page.goto(server.url);
      await page.clock.runFor(100);
      await page.locator('[data-hotspot-id="dmr"][data-on-screen="false"]').waitFor();
      const look = () =>
        page.evaluate(() => ({
          now: new Date().toISOString().slice(11, 19),
          utc: document.querySelector('[data-testid="utc-time"]').textContent,
          pings: [...document.querySelectorAll('[data-testid="ping-row"]')].map((row) => [
            row.querySelector('[data-testid="ping-latest"]').textContent,
            [...row.querySelectorAll('[data-testid="ping-strip"] > span')].map((dot) => dot.dataset.colour).join(" "),
          ]),
          piClock: document.querySelector('[data-tile="hs:dmr"] header .ticking').textContent,
        }));
      /** Scrolls the main area until the tile is in the window, and lets the engine see it. */
      const show = async (tile) => {
        await page.evaluate((t) => document.querySelector(`[data-tile="${t}"]`).scrollIntoView({ block: "center" }), tile);
        await page.waitForTimeout(300); // real time: the engine reports what is in the window
      };

      // Four seconds (before the sample's update notice redraws the page): two rounds of pings.
      const away = await look();
      await page.clock.runFor(4000);
      const still = await look();
      assert.notEqual(still.utc, away.utc, "the ham clock, in the window, ticks");
      assert.deepEqual(still.pings, away.pings, "the network tile, outside it, draws no answer");
      assert.equal(still.piClock, away.piClock, "the cards, outside it, draw no time");

      // The network tile shows the answers that came while it was away at once; the next
      // round then moves every strip on by one answer, so what it showed was the latest.
      await show("net");
      const back = await look();
      assert.notDeepEqual(back.pings, still.pings);
      await page.clock.runFor(2000);
      const next = await look();
      back.pings.forEach(([, strip], i) => {
        assert.equal(next.pings[i][1].split(" ").slice(0, -1).join(" "), strip.split(" ").slice(1).join(" "));
      });

      // A card coming back has its running times drawn at the next look (four a second).
      await show("hs:dmr");
      await page.clock.runFor(250);
      assert.notEqual((await look()).piClock, still.piClock);

      // The ham clock stands still outside the window and shows the time at once back in it.
      await page.evaluate(() => {
        const main = document.querySelector(".main-area");
        main.scrollTop = main.scrollHeight;
      });
      await page.waitForTimeout(300);
      const hidden = await look();
      await page.clock.runFor(3000);
      assert.equal((await look()).utc, hidden.utc);
      await show("clock");
      const shown = await look();
      assert.equal(shown.utc, shown.now);
    } finally {
      await b.close();
    }
  });

  test("a clock's tick changes its text inside a box of fixed size and moves nothing around it", async () => {
    const b = await openBrowser({ width: 1180, height: 780 });
    try {
      await b.page.clock.install({ time: new Date("2026-06-01T08:08:08Z") });
      await b.page.clock.pauseAt(new Date("2026-06-01T08:08:08.100Z"));
      await b.page.goto(server.url);
      await b.page.clock.runFor(100);
      await b.page.getByTestId("compact-utc").waitFor();
      await b.page.evaluate(() => document.fonts.ready);
      await b.page.clock.runFor(1000);
      const seen = [];
      for (let i = 0; i < 13; i++) {
        await b.page.clock.runFor(1000);
        seen.push(
          await b.page.evaluate(() => {
            const box = document.querySelector('[data-testid="compact-utc"]');
            const text = box.querySelector("span");
            const chips = [...document.querySelectorAll('[aria-label="Theme"] button, .topbar-items > .btn, .topbar-items > .chip')];
            const pi = document.querySelector('[data-tile="hs:dmr"] header .ticking');
            return {
              text: text.textContent,
              box: box.getBoundingClientRect().width,
              contain: getComputedStyle(box).contain,
              others: chips.map((c) => Math.round(c.getBoundingClientRect().left * 100) / 100).join(","),
              piContain: getComputedStyle(pi).contain,
            };
          }),
        );
      }
      // Thirteen seconds in a row, through narrow figures (1) and wide ones.
      const seconds = seen.map((s) => Number(/^08:08:(\d\d)$/.exec(s.text)?.[1]));
      assert.deepEqual(seconds, Array.from({ length: 13 }, (_, i) => seconds[0] + i));
      assert.equal(new Set(seen.map((s) => s.box)).size, 1, "the clock's box keeps its width");
      assert.equal(new Set(seen.map((s) => s.others)).size, 1, "the bar's other items stay where they are");
      for (const s of seen) {
        assert.match(s.contain, /size/);
        assert.match(s.contain, /layout/);
        assert.match(s.piContain, /size/);
      }
    } finally {
      await b.close();
    }
  });
});
