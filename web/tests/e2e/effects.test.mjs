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
    // The equaliser still moves, a few steps a cycle.
    assert.equal(got.eqName, "eq-bounce");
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
