// The built page in a plain browser (no desktop shell): the sample dashboard, demo switch,
// themes, tile order, layouts, dragging, and screenshots of each theme.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { openBrowser, screenshot, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  await server?.close();
});

/** Runs `fn` with a fresh browser on the page, and checks that nothing left the machine. */
async function withPage(options, fn) {
  const b = await openBrowser(options);
  const errors = [];
  b.page.on("pageerror", (e) => errors.push(String(e)));
  try {
    await b.page.goto(server.url);
    await fn(b.page, b);
    assert.deepEqual(errors, [], "the page threw");
    assert.deepEqual(b.outside, [], "requests beyond the loopback server");
  } finally {
    await b.close();
  }
}

/**
 * A fresh browser on the page whose clock stands still from before the page loads; the page
 * then mounts within the first 100 ms of page time.
 */
async function openPaused(options) {
  const b = await openBrowser(options);
  await b.page.clock.install({ time: new Date("2026-06-01T12:00:00Z") });
  await b.page.clock.pauseAt(new Date("2026-06-01T12:00:01Z"));
  await b.page.goto(server.url);
  await b.page.clock.runFor(100);
  await b.page.locator('[data-tile="hs:dmr"]').waitFor();
  return b;
}

const tileIds = (page) => page.$$eval("[data-tile]", (els) => els.map((e) => e.getAttribute("data-tile")));
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

describe("outside the desktop shell", () => {
  test("the sample state shows at once, and Demo mode flips only the page's flag", async () => {
    await withPage({}, async (page) => {
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      assert.equal(await page.evaluate(() => "__harnwick" in window), false);
      assert.deepEqual(await tileIds(page), ["radio", "udp", "clock", "mesh", "health", "weather", "ftm", "net", "hs:dmr", "hs:ysf"]);
      assert.equal(await page.getByTestId("online-pill").textContent(), "2 of 2 online");
      assert.equal(await page.getByTestId("on-air-pill").textContent(), "1 on air");
      const warnPill = page.getByText("Demo data, nothing is connected");
      await warnPill.waitFor();

      const chip = page.getByRole("button", { name: "Demo mode" });
      assert.equal(await chip.getAttribute("aria-pressed"), "true");
      await chip.click();
      await warnPill.waitFor({ state: "detached" });
      assert.equal(await chip.getAttribute("aria-pressed"), "false");
      // The sample data stays; only the flag changed.
      assert.deepEqual((await tileIds(page)).slice(-2), ["hs:dmr", "hs:ysf"]);
      await page.getByRole("button", { name: "Reconnect all" }).click();
      await chip.click();
      await warnPill.waitFor();
      assert.equal(await page.locator('[role="dialog"]').count(), 0);
    });
  });

  test("the chosen theme holds after a reload; an unknown stored name gives dark", async () => {
    await withPage({}, async (page) => {
      const root = () => page.evaluate(() => document.documentElement.getAttribute("data-theme"));
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      assert.equal(await root(), "dark");
      const bg = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      const darkBg = await bg();
      await page.getByRole("button", { name: "light", exact: true }).click();
      assert.equal(await root(), "light");
      assert.notEqual(await bg(), darkBg);
      assert.equal(await stored(page, "zav-theme"), "light");
      await page.reload();
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      assert.equal(await root(), "light");
      assert.equal(await page.getByRole("button", { name: "light", exact: true }).getAttribute("aria-pressed"), "true");

      await page.evaluate(() => localStorage.setItem("zav-theme", "Neon"));
      await page.reload();
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      assert.equal(await root(), "dark");
      assert.equal(await stored(page, "zav-theme"), "dark");
    });
  });

  test("the sample update notice arrives 6 s after the start", async () => {
    const b = await openPaused({});
    try {
      await b.page.clock.runFor(5500);
      assert.equal(await b.page.getByText("Update available 0.0.25").count(), 0);
      assert.equal(await b.page.getByTestId("update-lamp").count(), 0);
      await b.page.clock.runFor(600);
      await b.page.getByText("Update available 0.0.25").waitFor();
      await b.page.getByTestId("update-lamp").waitFor();
      assert.equal(await b.page.getByRole("button", { name: "About" }).getAttribute("title"), "A new build is available");
      assert.deepEqual(b.outside, []);
    } finally {
      await b.close();
    }
  });

  test("1180 px hides the centre group and shows the compact clock; a wide bar with room shows the whole group", async () => {
    // The clock stands still, so no update notice arrives to take the group's room.
    const b = await openPaused({ width: 1180, height: 780 });
    try {
      const { page } = b;
      assert.equal(await page.getByTestId("centre-group").isVisible(), false);
      assert.equal(await page.getByTestId("compact-utc").isVisible(), true);
      await page.setViewportSize({ width: 1920, height: 1080 });
      await page.getByTestId("centre-group").waitFor({ state: "visible" });
      assert.equal(await page.getByTestId("compact-utc").isVisible(), false);
      const group = page.getByTestId("centre-group");
      assert.match(await group.textContent(), /G0DEMO/);
      assert.match(await group.textContent(), /UTC/);
      // The local clock is captioned "Local" and the zone's short name; its tooltip names the zone.
      const local = group.getByTitle(/^Local time \(.+\)$/);
      const zone = (await local.getAttribute("title")).slice("Local time (".length, -1);
      assert.equal(await local.locator(".small-label").textContent(), `Local · ${zone}`);
      assert.equal(await group.getByTitle("UTC", { exact: true }).locator(".small-label").textContent(), "UTC");
      // The callsign button shows the flag image of the callsign's country.
      assert.equal(await group.locator("img").count(), 1);
      assert.deepEqual(b.outside, []);
    } finally {
      await b.close();
    }
  });

  test("at 640 px the double-width tiles take one column", async () => {
    await withPage({ width: 640, height: 780 }, async (page) => {
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      const width = (id) => page.locator(`[data-tile="${id}"]`).evaluate((e) => e.getBoundingClientRect().width);
      assert.equal(await width("radio"), await width("clock"));
      await page.setViewportSize({ width: 1600, height: 900 });
      await page.waitForFunction(() => {
        const w = (id) => document.querySelector(`[data-tile="${id}"]`).getBoundingClientRect().width;
        return w("radio") > 1.9 * w("clock");
      });
    });
  });

  test("dragging a tile by its header reorders and stores before the release; the order holds after a reload", async () => {
    await withPage({ width: 1600, height: 900 }, async (page) => {
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      const title = page.locator('[data-tile="udp"] header h2');
      const box = await title.boundingBox();
      const x = box.x + 20;
      const y = box.y + box.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + 3, y + 4); // 5 px: nothing yet
      assert.equal(await page.locator(".tile-lifted").count(), 0);
      await page.mouse.move(x + 6, y); // 6 px: lifted
      await page.locator('[data-tile="udp"].tile-lifted').waitFor();
      assert.equal(await page.evaluate(() => document.body.classList.contains("tile-dragging")), true);

      const clock = await page.locator('[data-tile="clock"]').boundingBox();
      await page.waitForTimeout(150); // past the pause between reorders
      // One move straight onto the clock tile (a path across other tiles would reorder there).
      await page.mouse.move(clock.x + clock.width / 2, clock.y + clock.height / 2);
      await page.waitForFunction(() => localStorage.getItem("zav.tileOrder") !== null);
      const order = JSON.parse(await stored(page, "zav.tileOrder"));
      assert.deepEqual(order.slice(0, 4), ["radio", "clock", "udp", "mesh"]);
      await page.mouse.up();
      assert.equal(await page.locator(".tile-lifted").count(), 0);
      assert.equal(await page.evaluate(() => document.body.classList.contains("tile-dragging")), false);
      assert.deepEqual((await tileIds(page)).slice(0, 3), ["radio", "clock", "udp"]);

      await page.reload();
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      assert.deepEqual((await tileIds(page)).slice(0, 3), ["radio", "clock", "udp"]);

      await page.getByRole("button", { name: "Reset layout" }).click();
      assert.equal(await stored(page, "zav.tileOrder"), "[]");
      assert.deepEqual((await tileIds(page)).slice(0, 3), ["radio", "udp", "clock"]);
    });
  });

  test("no reorder within 140 ms of the previous one; the first move after that reorders", async () => {
    const b = await openPaused({ width: 1600, height: 900, reducedMotion: "reduce" });
    try {
      const { page } = b;
      const centre = async (id) => {
        const r = await page.locator(`[data-tile="${id}"]`).boundingBox();
        return [r.x + r.width / 2, r.y + r.height / 2];
      };
      const order = async () => JSON.parse((await stored(page, "zav.tileOrder")) ?? "[]").slice(0, 5);

      const title = await page.locator('[data-tile="udp"] header h2').boundingBox();
      await page.mouse.move(title.x + 10, title.y + 5);
      await page.mouse.down();
      await page.mouse.move(title.x + 20, title.y + 5);
      await page.clock.runFor(200);
      await page.mouse.move(...(await centre("clock")));
      assert.deepEqual(await order(), ["radio", "clock", "udp", "mesh", "health"]);

      const [mx, my] = await centre("mesh");
      await page.mouse.move(mx, my);
      await page.clock.runFor(139);
      await page.mouse.move(mx + 1, my);
      assert.deepEqual(await order(), ["radio", "clock", "udp", "mesh", "health"]);
      await page.clock.runFor(1);
      await page.mouse.move(mx + 2, my);
      assert.deepEqual(await order(), ["radio", "clock", "mesh", "udp", "health"]);
      await page.mouse.up();
      assert.deepEqual(b.outside, []);
    } finally {
      await b.close();
    }
  });

  test("a press in a tile's body, with the right button, or on a button or a chip in a header never drags", async () => {
    await withPage({ width: 1600, height: 900 }, async (page) => {
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      // A button inside a header, as tiles with header buttons have.
      await page.evaluate(() => {
        const b = document.createElement("button");
        b.textContent = "Setup";
        b.id = "probe";
        document.querySelector('[data-tile="udp"] header').append(b);
      });
      const drags = async (locator, button = "left", dy = 5) => {
        const box = await locator.boundingBox();
        await page.mouse.move(box.x + 5, box.y + (dy < 0 ? box.height + dy : dy));
        await page.mouse.down({ button });
        await page.mouse.move(box.x + 60, box.y + 40, { steps: 5 });
        const lifted = await page.locator(".tile-lifted").count();
        await page.mouse.up({ button });
        return lifted;
      };
      assert.equal(await drags(page.locator("#probe")), 0);
      assert.equal(await drags(page.locator('[data-tile="hs:dmr"] header .chip')), 0);
      assert.equal(await drags(page.locator('[data-tile="radio"]'), "left", -20), 0); // the body
      assert.equal(await drags(page.locator('[data-tile="hs:dmr"]'), "left", -20), 0);
      assert.equal(await drags(page.locator('[data-tile="udp"] header h2'), "right"), 0);
      assert.equal(await stored(page, "zav.tileOrder"), null);
    });
  });

  test("edge scrolling: a tile held near the bottom of the main area scrolls it 14 px per move", async () => {
    await withPage({ width: 1180, height: 780 }, async (page) => {
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      const main = page.locator("main");
      const area = await main.boundingBox();
      const title = await page.locator('[data-tile="radio"] header h2').boundingBox();
      await page.mouse.move(title.x + 10, title.y + 5);
      await page.mouse.down();
      await page.mouse.move(title.x + 10, title.y + 20);
      const bottomY = area.y + area.height - 20;
      await page.mouse.move(title.x + 10, bottomY);
      const first = await main.evaluate((m) => m.scrollTop);
      await page.mouse.move(title.x + 11, bottomY);
      await page.mouse.move(title.x + 12, bottomY);
      const later = await main.evaluate((m) => m.scrollTop);
      await page.mouse.up();
      assert.equal(later - first, 28);
    });
  });

  for (const [width, height] of [
    [1180, 780],
    [1600, 900],
  ]) {
    test(`screenshots of the sample dashboard at ${width}x${height} in each theme`, async () => {
      await withPage({ width, height }, async (page) => {
        await page.locator('[data-tile="hs:dmr"]').waitFor();
        await page.evaluate(() => document.fonts.ready);
        for (const theme of ["dark", "light", "neon"]) {
          await page.getByRole("button", { name: theme, exact: true }).click();
          await page.waitForTimeout(100);
          await screenshot(page, `dashboard-${width}x${height}-${theme}.png`);
        }
      });
    });
  }
});
