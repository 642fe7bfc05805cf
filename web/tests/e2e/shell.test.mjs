// The built page with a stand-in for the desktop shell's bridge: start-up, the five events,
// the on-air timer, commands with their argument keys, and texts from outside shown as text.

import { readFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { emit, fakeBridgeScript, openBrowser, settle, startServer, webDir } from "./harness.mjs";
import { hotspotView, liveCall, stateView } from "./fixtures.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  await server?.close();
});

/** A fresh browser whose page gets the fake bridge before its script runs. */
async function withShell(fn, { clock = false } = {}) {
  const b = await openBrowser({ width: 1600, height: 900 });
  const errors = [];
  b.page.on("pageerror", (e) => errors.push(String(e)));
  try {
    await b.context.addInitScript(fakeBridgeScript);
    if (clock) {
      await b.page.clock.install({ time: new Date("2026-06-01T12:00:00Z") });
      await b.page.clock.pauseAt(new Date("2026-06-01T12:00:01Z"));
    }
    await b.page.goto(server.url);
    if (clock) await b.page.clock.runFor(100);
    await fn(b.page);
    assert.deepEqual(errors, [], "the page threw");
    assert.deepEqual(b.outside, [], "requests beyond the loopback server");
  } finally {
    await b.close();
  }
}

const fake = (page, expr) => page.evaluate(expr);
const tileIds = (page) => page.$$eval("[data-tile]", (els) => els.map((e) => e.getAttribute("data-tile")));

describe("inside the desktop shell", () => {
  test("a failed first get_state shows only the failure", async () => {
    await withShell(async (page) => {
      await page.getByText("Starting…").waitFor();
      await settle(page, "get_state", false, "state not managed for field `core` on command `get_state`");
      await page.getByText("Could not start: state not managed for field `core` on command `get_state`").waitFor();
      assert.equal(await page.locator("[data-tile]").count(), 0);
      assert.equal(await page.locator("header").count(), 0);
    });
  });

  test("listeners in order, events before the first state dropped, later ones merged", async () => {
    await withShell(async (page) => {
      await page.waitForFunction(() => window.__fake.listens.length === 5);
      assert.deepEqual(await fake(page, () => window.__fake.listens), [
        "hotspot-update",
        "radio-update",
        "udp-update",
        "mesh-update",
        "ftm-update",
      ]);
      assert.deepEqual(await fake(page, () => window.__fake.calls), [{ name: "get_state", args: {} }]);

      await emit(page, "hotspot-update", hotspotView("early"));
      await emit(page, "udp-update", { ...stateView().udp, configured: true });
      await settle(page, "get_state", true, stateView({ hotspots: [hotspotView("dmr")] }));
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      assert.equal(await page.locator('[data-tile="hs:early"]').count(), 0);

      // An update for a known id replaces its card; an unknown id adds one at the end.
      await emit(page, "hotspot-update", hotspotView("dmr", { name: "Renamed" }));
      await page.locator('[data-tile="hs:dmr"] section[aria-label="Renamed"]').waitFor();
      await emit(page, "hotspot-update", hotspotView("ysf", { mode: "System Fusion" }));
      await page.locator('[data-tile="hs:ysf"]').waitFor();
      assert.deepEqual((await tileIds(page)).slice(-2), ["hs:dmr", "hs:ysf"]);
      assert.equal(await page.getByTestId("online-pill").textContent(), "2 of 2 online");
    });
  });

  test("the on-air timer steps with the quarter-second redraw and restarts at each update", async () => {
    await withShell(
      async (page) => {
        const live = hotspotView("dmr", { state: "onAir", live: [liveCall({ elapsedMs: 4800 })] });
        await settle(page, "get_state", true, stateView({ hotspots: [live] }));
        const card = page.locator('[data-tile="hs:dmr"]');
        const timer = () => card.getByText(/^\d+:\d\d$/).textContent();
        await card.getByText("0:04").waitFor();
        // Step the page's clock 10 ms at a time and note when the shown time changes: the
        // true time passes 5 s after 200 ms, but the card shows it only at the next redraw.
        const changes = [];
        let shown = await timer();
        for (let t = 10; t <= 1500; t += 10) {
          await page.clock.runFor(10);
          const now = await timer();
          if (now !== shown) changes.push([t, now]);
          shown = now;
        }
        assert.deepEqual(changes.map(([, text]) => text), ["0:05", "0:06"]);
        const [[first], [second]] = changes;
        assert.ok(first >= 200 && first < 450, `0:05 appeared after ${first} ms`);
        assert.equal(second - first, 1000);

        await emit(page, "hotspot-update", { ...live, live: [liveCall({ elapsedMs: 1000 })] });
        await page.clock.runFor(1);
        assert.equal(await timer(), "0:01");
        await page.clock.runFor(2250);
        assert.equal(await timer(), "0:03");
      },
      { clock: true },
    );
  });

  test("removing a hotspot twice: the first answer removes it, the second failure changes nothing", async () => {
    await withShell(async (page) => {
      await settle(page, "get_state", true, stateView({ hotspots: [hotspotView("dmr"), hotspotView("ysf")] }));
      const card = page.locator('[data-tile="hs:dmr"]');
      await card.getByRole("button", { name: "Hotspot menu" }).click();
      await card.getByRole("button", { name: "Remove" }).click();
      const sure = card.getByRole("button", { name: "Sure?" });
      await sure.click();
      await sure.click();
      await page.waitForFunction(() => window.__fake.pending.filter((p) => p.name === "remove_hotspot").length === 2);
      assert.deepEqual(
        (await fake(page, () => window.__fake.calls)).filter((c) => c.name === "remove_hotspot"),
        [
          { name: "remove_hotspot", args: { id: "dmr" } },
          { name: "remove_hotspot", args: { id: "dmr" } },
        ],
      );
      await settle(page, "remove_hotspot", true, stateView({ hotspots: [hotspotView("ysf")] }));
      await card.waitFor({ state: "detached" });
      await settle(page, "remove_hotspot", false, "That hotspot is not in the list any more.");
      await page.waitForTimeout(300);
      assert.deepEqual((await tileIds(page)).filter((id) => id.startsWith("hs:")), ["hs:ysf"]);
      assert.equal(await page.getByText("Could not start").count(), 0);
      assert.equal(await page.getByTestId("online-pill").textContent(), "1 of 1 online");
    });
  });

  test("the frame's commands go out with their argument keys and their answers replace the state", async () => {
    await withShell(async (page) => {
      await settle(page, "get_state", true, stateView({ demo: false }));
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      await page.getByRole("button", { name: "Demo mode" }).click();
      await settle(page, "set_demo", true, stateView({ demo: true, hotspots: [hotspotView("demo1", { demo: true })] }));
      await page.getByText("Demo data, nothing is connected").waitFor();
      await page.locator('[data-tile="hs:demo1"]').waitFor();

      // A failed toggle leaves the dashboard as it was.
      await page.getByRole("button", { name: "Demo mode" }).click();
      await settle(page, "set_demo", false, "Could not save the settings.");
      await page.getByRole("button", { name: "Reconnect all" }).click();
      await settle(page, "retry_now", true, stateView({ demo: true, warning: "settings.json could not be read" }));
      await page.getByRole("alert").getByText("settings.json could not be read").waitFor();

      const calls = (await fake(page, () => window.__fake.calls)).filter((c) => !["check_update", "ping_hosts"].includes(c.name));
      assert.deepEqual(calls, [
        { name: "get_state", args: {} },
        { name: "set_demo", args: { demo: true } },
        { name: "set_demo", args: { demo: false } },
        { name: "retry_now", args: {} },
      ]);
    });
  });

  test("no hotspots: the No hotspots yet card, whose Try demo mode turns demo mode on", async () => {
    await withShell(async (page) => {
      await settle(page, "get_state", true, stateView({ hotspots: [] }));
      await page.locator('[data-tile="nohs"]').getByText("No hotspots yet").waitFor();
      assert.equal(await page.getByTestId("online-pill").textContent(), "0 of 0 online");
      assert.equal(await page.getByTestId("online-pill").getAttribute("data-tone"), "warn");
      await page.getByRole("button", { name: "Try demo mode" }).click();
      await page.waitForFunction(() => window.__fake.pending.some((p) => p.name === "set_demo"));
      assert.deepEqual((await fake(page, () => window.__fake.calls)).filter((c) => c.name === "set_demo"), [
        { name: "set_demo", args: { demo: true } },
      ]);
      await page.getByRole("button", { name: "Add hotspot" }).click();
      await page.getByRole("dialog", { name: "Add hotspot" }).waitFor();
    });
  });

  test("a header button opens its menu and never starts a drag", async () => {
    await withShell(async (page) => {
      await settle(page, "get_state", true, stateView());
      const button = page.locator('[data-tile="hs:dmr"]').getByRole("button", { name: "Hotspot menu" });
      const box = await button.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x - 200, box.y + 150, { steps: 6 });
      assert.equal(await page.locator(".tile-lifted").count(), 0);
      await page.mouse.up();
      assert.equal(await page.evaluate(() => localStorage.getItem("zav.tileOrder")), null);
    });
  });

  test("markup in texts from the air and the back end shows as text and runs nothing", async () => {
    await withShell(async (page) => {
      const evil = '<img src=x onerror="window.__pwned=1">';
      const view = hotspotView("dmr", {
        name: `Pi ${evil}`,
        state: "onAir",
        live: [liveCall({ callsign: evil, rawCallsign: evil, targetName: evil })],
        heard: [
          {
            seq: 1, time: "11:59:00", callsign: evil, rawCallsign: evil, target: "TG 1", mode: "DMR", origin: "network",
            slot: 1, via: null, durationS: 3, lossPct: 0, berPct: 0, rssiDbm: null, fragment: false, lost: false,
            unresolvedId: false, targetName: evil,
          },
        ],
        unrecognised: 1,
        lastUnrecognised: [`M: 2026-06-01 ${evil}`],
      });
      await settle(page, "get_state", true, stateView({ hotspots: [view], warning: evil, callsign: evil, settingsPath: evil }));
      const card = page.locator('[data-tile="hs:dmr"]');
      await card.waitFor();
      await card.getByRole("button", { name: "Show last heard" }).click();
      await card.getByRole("button", { name: /lines not understood/ }).click();
      await card.getByText(`M: 2026-06-01 ${evil}`).waitFor();
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      assert.equal(await page.locator('img[src="x"]').count(), 0);
      assert.ok((await card.getByText(evil, { exact: true }).count()) >= 2, "the callsign and talkgroup name as text");
      await page.getByRole("alert").getByText(evil).waitFor();
    });
  });

  test("the shell's injected bridge script carries commands, errors and events", async () => {
    const b = await openBrowser({ width: 1180, height: 780 });
    try {
      const state = stateView({ hotspots: [hotspotView("dmr")] });
      // What WebKitGTK gives a page with a script message handler that replies.
      await b.context.addInitScript((stateJson) => {
        window.__posted = [];
        window.webkit = {
          messageHandlers: {
            harnwick: {
              postMessage(text) {
                const msg = JSON.parse(text);
                window.__posted.push(msg);
                if (msg.cmd === "get_state") return Promise.resolve(stateJson);
                if (msg.cmd === "set_demo") return Promise.reject(new Error("Could not save the settings."));
                return new Promise(() => {});
              },
            },
          },
        };
      }, JSON.stringify(state));
      await b.context.addInitScript({ content: await readFile(path.join(webDir, "bridge", "harnwick-bridge.js"), "utf8") });
      await b.page.goto(server.url);
      await b.page.locator('[data-tile="hs:dmr"]').waitFor();
      await b.page.waitForFunction(() => window.__posted.length >= 1);
      assert.deepEqual(await b.page.evaluate(() => window.__posted[0]), { cmd: "get_state", args: {} });

      // The shell hands events over as the record's JSON text.
      await b.page.waitForFunction(() => typeof window.__harnwick.__emit === "function");
      await b.page.evaluate((json) => window.__harnwick.__emit("hotspot-update", json), JSON.stringify(hotspotView("ysf")));
      await b.page.locator('[data-tile="hs:ysf"]').waitFor();
      // A refused command leaves the dashboard as it was.
      await b.page.getByRole("button", { name: "Demo mode" }).click();
      await b.page.waitForFunction(() => window.__posted.some((m) => m.cmd === "set_demo"));
      assert.deepEqual(await b.page.evaluate(() => window.__posted.find((m) => m.cmd === "set_demo")), {
        cmd: "set_demo",
        args: { demo: true },
      });
      assert.equal(await b.page.locator("[data-tile]").count(), 10);
      assert.deepEqual(b.outside, []);
    } finally {
      await b.close();
    }
  });
});
