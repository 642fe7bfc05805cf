// The dialogs against a stand-in for the desktop shell's bridge: the exact commands and
// argument keys they send, refusals shown inside them, busy states, keyboard use, and texts
// from the back end shown as text.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { fakeBridgeScript, openBrowser, settle, startServer } from "./harness.mjs";
import { hotspotView, stateView } from "./fixtures.mjs";
import { probeTexts } from "./layoutProbe.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  await server?.close();
});

/**
 * A fresh browser with the fake bridge, on the page after get_state answered with `state`.
 * With `clock` the page's timers stand still (the page's own update check never starts).
 */
async function withDialogs(state, fn, { clock = false } = {}) {
  const b = await openBrowser({ width: 1600, height: 900 });
  const errors = [];
  b.page.on("pageerror", (e) => errors.push(String(e)));
  try {
    await b.context.addInitScript(fakeBridgeScript);
    await b.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url.slice(0, -1) });
    if (clock) {
      await b.page.clock.install({ time: new Date("2026-06-01T12:00:00Z") });
      await b.page.clock.pauseAt(new Date("2026-06-01T12:00:01Z"));
    }
    await b.page.goto(server.url);
    if (clock) await b.page.clock.runFor(100);
    await settle(b.page, "get_state", true, state);
    await b.page.locator("[data-tile]").first().waitFor();
    await fn(b.page);
    assert.equal(await b.page.evaluate(() => window.__pwned), undefined, "markup ran");
    assert.deepEqual(errors, [], "the page threw");
    assert.deepEqual(b.outside, [], "requests beyond the loopback server");
  } finally {
    await b.close();
  }
}

const calls = (page) => page.evaluate(() => window.__fake.calls);
// The page's own update check (6 s after the start) may come in between: it is not the dialog's.
const lastCall = async (page) => (await calls(page)).filter((c) => c.name !== "check_update").at(-1);
const callsNamed = async (page, name) => (await calls(page)).filter((c) => c.name === name);
const waitPending = (page, name) =>
  page.waitForFunction((n) => window.__fake.pending.some((p) => p.name === n), name);
const focusedInside = (page, label) =>
  page.evaluate((l) => !!document.activeElement?.closest(`[role="dialog"][aria-label="${l}"]`), label);
const focusedLabel = (page) =>
  page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent);
/** Waits until the open dialog has put the focus into its first field (an effect after drawing). */
const fieldFocused = (page) =>
  page.waitForFunction(() => document.activeElement?.tagName === "INPUT" && !!document.activeElement.closest('[role="dialog"]'));
const EVIL = '<img src=x onerror="window.__pwned=1">';

describe("the dialog frame", () => {
  test("focus starts in the first field and Tab and Shift+Tab stay inside the dialog", async () => {
    await withDialogs(stateView(), async (page) => {
      await page.getByRole("button", { name: "Add Pi" }).click();
      const dialog = page.getByRole("dialog", { name: "Add hotspot" });
      await dialog.waitFor();
      assert.equal(await dialog.getAttribute("aria-modal"), "true");
      // Name is focused; Tab walks Address, User, Port, Cancel, Save, ✕ and back round.
      await fieldFocused(page);
      assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('[role="dialog"] input')), true);
      const seen = [];
      for (let i = 0; i < 9; i++) {
        await page.keyboard.press("Tab");
        assert.equal(await focusedInside(page, "Add hotspot"), true, `Tab ${i + 1} left the dialog`);
        seen.push(await focusedLabel(page));
      }
      assert.ok(seen.includes("Close"));
      assert.ok(seen.includes("Cancel"));
      await page.getByLabel("Close").focus();
      await page.keyboard.press("Shift+Tab");
      assert.equal(await focusedLabel(page), "Save hotspot");
      // From the first control, Shift+Tab goes round to the last.
      await dialog.locator("input").first().focus();
      for (let i = 0; i < 12; i++) {
        await page.keyboard.press("Shift+Tab");
        assert.equal(await focusedInside(page, "Add hotspot"), true, `Shift+Tab ${i + 1} left the dialog`);
      }
    });
  });

  test("Escape, ✕ and a press on the dark area close; a press inside or a drag out of a field does not", async () => {
    await withDialogs(stateView(), async (page) => {
      const dialog = page.getByRole("dialog", { name: "Add hotspot" });
      const open = async () => {
        await page.getByRole("button", { name: "Add Pi" }).click();
        await dialog.waitFor();
        await fieldFocused(page);
      };
      await open();
      await page.keyboard.type("Typed name");
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });

      await open();
      assert.equal(await dialog.locator("input").first().inputValue(), "", "reopening starts again");
      await dialog.getByRole("button", { name: "Close" }).click();
      await dialog.waitFor({ state: "detached" });

      await open();
      await page.keyboard.type("Keep me");
      const field = await dialog.locator("input").first().boundingBox();
      const card = await dialog.locator(".dlg-card").boundingBox();
      // Selecting text in the field and letting go over the overlay keeps the dialog.
      await page.mouse.move(field.x + field.width - 4, field.y + field.height / 2);
      await page.mouse.down();
      await page.mouse.move(card.x - 40, card.y + card.height / 2, { steps: 5 });
      await page.mouse.up();
      assert.equal(await dialog.count(), 1);
      assert.equal(await dialog.locator("input").first().inputValue(), "Keep me");
      // A press that starts on the overlay and ends inside the card keeps it too.
      await page.mouse.move(card.x - 40, card.y + 10);
      await page.mouse.down();
      await page.mouse.move(card.x + 40, card.y + 40, { steps: 3 });
      await page.mouse.up();
      assert.equal(await dialog.count(), 1);
      // A click inside the card's empty space keeps it.
      await page.mouse.click(card.x + card.width / 2, card.y + 8);
      assert.equal(await dialog.count(), 1);
      await page.mouse.click(card.x - 40, card.y + card.height / 2);
      await dialog.waitFor({ state: "detached" });
      assert.equal((await callsNamed(page, "save_hotspot")).length, 0);
    });
  });
});

describe("hotspot dialog", () => {
  test("a new hotspot: port checked on the page, refusal kept in the dialog, one save at a time", async () => {
    await withDialogs(stateView(), async (page) => {
      await page.getByRole("button", { name: "Add Pi" }).click();
      const dialog = page.getByRole("dialog", { name: "Add hotspot" });
      const fields = dialog.locator("input");
      assert.equal(await fields.nth(2).inputValue(), "pi-star");
      await fields.nth(0).fill("  Pi YSF ");
      await fields.nth(1).fill(" 10.0.0.9 ");
      for (const bad of ["0", "70000", "22x"]) {
        await fields.nth(3).fill(bad);
        await fields.nth(3).press("Enter");
        await dialog.getByText("The port must be a number from 1 to 65535, or left empty for the usual 22.").waitFor();
      }
      assert.equal((await callsNamed(page, "save_hotspot")).length, 0, "the page's own check sends nothing");

      await fields.nth(3).fill(" 2222 ");
      await fields.nth(3).press("Enter");
      await waitPending(page, "save_hotspot");
      assert.deepEqual(await lastCall(page), {
        name: "save_hotspot",
        args: { hotspot: { id: "", name: "Pi YSF", host: "10.0.0.9", user: "pi-star", port: 2222, enabled: true } },
      });
      const save = dialog.getByRole("button", { name: "Saving…" });
      assert.equal(await save.isDisabled(), true);
      await save.click({ force: true });
      await fields.nth(0).press("Enter");
      assert.equal((await callsNamed(page, "save_hotspot")).length, 1, "a second press sends nothing");

      await settle(page, "save_hotspot", false, `Give the hotspot a name. ${EVIL}`);
      await dialog.getByText(`Give the hotspot a name. ${EVIL}`).waitFor();
      assert.equal(await fields.nth(0).inputValue(), "  Pi YSF ");
      assert.equal(await fields.nth(3).inputValue(), " 2222 ");
      assert.equal(await dialog.getByRole("button", { name: "Save hotspot" }).isDisabled(), false);

      await fields.nth(3).fill("");
      await dialog.getByRole("button", { name: "Save hotspot" }).click();
      await waitPending(page, "save_hotspot");
      assert.equal((await lastCall(page)).args.hotspot.port, null);
      const next = stateView({ hotspots: [hotspotView("dmr"), hotspotView("pi-ysf", { name: "Pi YSF" })] });
      await settle(page, "save_hotspot", true, next);
      await dialog.waitFor({ state: "detached" });
      await page.locator('[data-tile="hs:pi-ysf"]').waitFor();
    });
  });

  test("editing keeps the stored id and enabled flag", async () => {
    const state = stateView();
    state.configs[0] = { ...state.configs[0], port: 2200, enabled: false };
    await withDialogs(state, async (page) => {
      await page.locator('[data-tile="hs:dmr"]').getByRole("button", { name: "Hotspot menu" }).click();
      await page.getByRole("button", { name: "Edit" }).click();
      const dialog = page.getByRole("dialog", { name: "Edit hotspot" });
      const fields = dialog.locator("input");
      assert.equal(await fields.nth(3).inputValue(), "2200");
      await fields.nth(0).fill("Renamed");
      await dialog.getByRole("button", { name: "Save hotspot" }).click();
      await waitPending(page, "save_hotspot");
      assert.deepEqual((await lastCall(page)).args, {
        hotspot: { id: "dmr", name: "Renamed", host: "10.0.0.2", user: "pi-star", port: 2200, enabled: false },
      });
      // Closing while the save runs does not cancel it: its state still arrives.
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      await settle(page, "save_hotspot", true, stateView({ hotspots: [hotspotView("dmr", { name: "Renamed" })] }));
      await page.locator('[data-tile="hs:dmr"]').getByText("Renamed").waitFor();
    });
  });
});

describe("device dialogs from their tiles", () => {
  test("radio, decode listener, MeshCore and FTM-400 send their commands with the exact keys", async () => {
    await withDialogs(stateView(), async (page) => {
      // Radio: a new UDP radio; a refusal stays in the dialog, the answer's state closes it.
      await page.locator('[data-tile="radio"]').getByRole("button", { name: "Add radio" }).click();
      const radio = page.getByRole("dialog", { name: "Add radio" });
      await radio.locator("input").first().fill(" FT-710 ");
      await radio.locator("select").first().selectOption("udp");
      await radio.locator("input").nth(1).fill("80");
      await radio.locator("input").nth(1).press("Enter");
      await radio.getByText("The port must be a number from 1024 to 65535.").waitFor();
      assert.equal((await callsNamed(page, "save_radio")).length, 0);
      await radio.locator("input").nth(1).fill("2240");
      await radio.getByRole("button", { name: "Save radio" }).click();
      await waitPending(page, "save_radio");
      assert.deepEqual(await lastCall(page), {
        name: "save_radio",
        args: { radio: { id: "", name: "FT-710", source: { kind: "udp", port: 2240 }, enabled: true } },
      });
      await settle(page, "save_radio", false, "Use a UDP port from 1024 to 65535 (the usual is 2237).");
      await radio.getByText("Use a UDP port from 1024 to 65535 (the usual is 2237).").waitFor();
      await radio.getByRole("button", { name: "Save radio" }).click();
      const withRadio = stateView({
        radioConfigs: [{ id: "ft-710", name: "FT-710", source: { kind: "udp", port: 2240 }, enabled: true }],
      });
      await settle(page, "save_radio", true, withRadio);
      await radio.waitFor({ state: "detached" });

      // Decode listener.
      await page.getByRole("button", { name: "Set up UDP port" }).click();
      const udp = page.getByRole("dialog", { name: "UDP decodes" });
      await udp.getByRole("button", { name: "Multicast" }).click();
      assert.equal(await udp.getByLabel("IP address").inputValue(), "224.0.0.1");
      await udp.getByLabel("Port").press("Enter");
      await waitPending(page, "save_udp");
      assert.deepEqual(await lastCall(page), { name: "save_udp", args: { host: "224.0.0.1", port: 2238 } });
      const listening = stateView({ udp: { ...withRadio.udp, configured: true, host: "224.0.0.1", port: 2238 } });
      await settle(page, "save_udp", true, listening);
      await udp.waitFor({ state: "detached" });

      // MeshCore.
      await page.getByRole("button", { name: "Set up MeshCore" }).click();
      const mesh = page.getByRole("dialog", { name: "MeshCore" });
      await fieldFocused(page);
      await page.keyboard.type("companion");
      await mesh.getByRole("checkbox").uncheck();
      await mesh.getByLabel("Radio address").press("Enter");
      await waitPending(page, "save_meshcore");
      assert.deepEqual(await lastCall(page), {
        name: "save_meshcore",
        args: { host: "companion", port: 5000, readMessages: false },
      });
      await settle(page, "save_meshcore", false, "The address must be like 192.168.1.60 or a plain host name.");
      await mesh.getByText("The address must be like 192.168.1.60 or a plain host name.").waitFor();
      await page.keyboard.press("Escape");
      await mesh.waitFor({ state: "detached" });

      // FTM-400: the ports are listed once; the first fills the empty field.
      await page.getByRole("button", { name: "Choose serial port" }).click();
      const ftm = page.getByRole("dialog", { name: "FTM-400" });
      await waitPending(page, "list_serial_ports");
      assert.deepEqual(await lastCall(page), { name: "list_serial_ports", args: {} });
      await settle(page, "list_serial_ports", true, [
        { name: "/dev/ttyUSB0", description: `FT232R ${EVIL}` },
        { name: "/dev/ttyS0", description: "" },
      ]);
      await ftm.getByRole("button", { name: `/dev/ttyUSB0 · FT232R ${EVIL}` }).waitFor();
      assert.equal(await ftm.getByLabel("Serial port").inputValue(), "/dev/ttyUSB0");
      assert.equal(await ftm.getByLabel("Serial port").getAttribute("placeholder"), "Serial port, for example /dev/ttyUSB0");
      await ftm.getByLabel("Speed").selectOption("38400");
      await ftm.getByRole("button", { name: "Save" }).click();
      await waitPending(page, "save_ftm400");
      assert.deepEqual(await lastCall(page), { name: "save_ftm400", args: { port: "/dev/ttyUSB0", baud: 38400 } });
      assert.equal((await callsNamed(page, "list_serial_ports")).length, 1);
      await settle(page, "save_ftm400", true, listening);
      await ftm.waitFor({ state: "detached" });
    });
  });
});

describe("QRZ dialog", () => {
  test("save and test: refusal, then the answer's message, the password emptied and the state reloaded", async () => {
    await withDialogs(stateView(), async (page) => {
      await page.getByRole("button", { name: "QRZ" }).click();
      const dialog = page.getByRole("dialog", { name: "QRZ lookup" });
      const user = dialog.getByLabel("QRZ user name");
      const password = dialog.getByLabel("QRZ password");
      assert.equal(await password.getAttribute("placeholder"), "Password");
      assert.equal(await password.getAttribute("type"), "password");
      const submit = dialog.getByRole("button", { name: "Save and test" });
      await user.fill("   ");
      assert.equal(await submit.isDisabled(), true);
      assert.equal(await dialog.getByRole("button", { name: "Remove login" }).count(), 0);

      await user.fill("g4abc");
      await user.press("Enter");
      await waitPending(page, "save_qrz");
      assert.deepEqual(await lastCall(page), { name: "save_qrz", args: { username: "g4abc", password: "" } });
      await dialog.getByRole("button", { name: "Checking…" }).waitFor();
      await settle(page, "save_qrz", false, "Enter the QRZ password.");
      await dialog.getByText("Enter the QRZ password.").waitFor();

      await password.fill("s3cret");
      await submit.click();
      await waitPending(page, "save_qrz");
      assert.deepEqual((await lastCall(page)).args, { username: "g4abc", password: "s3cret" });
      await settle(page, "save_qrz", true, { status: "badLogin", message: `Username/password incorrect ${EVIL}` });
      await dialog.getByText(`Saved, but QRZ says: Username/password incorrect ${EVIL}`).waitFor();
      assert.equal(await password.inputValue(), "");
      // The opener reloads the state; the saved user shows "Remove login" and the keep placeholder.
      await settle(page, "get_state", true, stateView({ qrzUser: "g4abc" }));
      await dialog.getByRole("button", { name: "Remove login" }).waitFor();
      assert.equal(await password.getAttribute("placeholder"), "Password (leave empty to keep the saved one)");
      assert.ok(!JSON.stringify(await page.evaluate(() => ({ ...localStorage }))).includes("s3cret"));
    });
  });

  test("Remove login after Save and test ends with the removal, not the save's answer", async () => {
    await withDialogs(stateView({ qrzUser: "G4ABC" }), async (page) => {
      await page.getByRole("button", { name: "QRZ" }).click();
      const dialog = page.getByRole("dialog", { name: "QRZ lookup" });
      const user = dialog.getByLabel("QRZ user name");
      assert.equal(await user.inputValue(), "G4ABC");
      await dialog.getByLabel("QRZ password").fill("pw");
      await dialog.getByRole("button", { name: "Save and test" }).click();
      await waitPending(page, "save_qrz");
      await dialog.getByRole("button", { name: "Remove login" }).click();
      assert.equal(await user.inputValue(), "");
      assert.equal(await dialog.getByLabel("QRZ password").inputValue(), "");
      // The removal waits for the running save.
      assert.equal((await callsNamed(page, "save_qrz")).length, 1);
      await settle(page, "save_qrz", true, { status: "ok", info: null, note: null });
      await page.waitForFunction(() => window.__fake.calls.filter((c) => c.name === "save_qrz").length === 2);
      assert.deepEqual(await lastCall(page), { name: "save_qrz", args: { username: "", password: "" } });
      assert.equal(await dialog.getByText("Saved. QRZ accepted the login.").count(), 0);
      await settle(page, "save_qrz", true, { status: "notConfigured" });
      await dialog.getByText("QRZ login removed.").waitFor();
      await settle(page, "get_state", true, stateView({ qrzUser: "G4ABC" }));
      await settle(page, "get_state", true, stateView({ qrzUser: null }));
      await dialog.getByRole("button", { name: "Remove login" }).waitFor({ state: "detached" });
      assert.equal(await dialog.getByText("Saved. QRZ accepted the login.").count(), 0);
    });
  });
});

describe("callsign dialog", () => {
  test("typed in capitals, refusal shown, saved and removed", async () => {
    await withDialogs(stateView(), async (page) => {
      await page.getByTitle("Set your callsign").click();
      const dialog = page.getByRole("dialog", { name: "Your callsign" });
      const field = dialog.getByLabel("Your callsign");
      assert.equal(await dialog.getByRole("button", { name: "Remove" }).count(), 0);
      assert.equal(await dialog.getByRole("button", { name: "Save" }).isDisabled(), true);
      await fieldFocused(page);
      await page.keyboard.type("g4 abc");
      assert.equal(await field.inputValue(), "G4 ABC");
      await page.keyboard.press("Enter");
      await waitPending(page, "save_callsign");
      assert.deepEqual(await lastCall(page), { name: "save_callsign", args: { call: "G4 ABC" } });
      assert.equal(await dialog.getByRole("button", { name: "Save" }).isDisabled(), true);
      await settle(page, "save_callsign", false, "That does not look like a callsign (letters and numbers, such as GM4QXZ).");
      await dialog.getByText("That does not look like a callsign (letters and numbers, such as GM4QXZ).").waitFor();
      assert.equal(await field.inputValue(), "G4 ABC");
      await field.fill(" g4abc ");
      assert.equal(await field.inputValue(), " G4ABC ");
      await field.press("Enter");
      await waitPending(page, "save_callsign");
      assert.deepEqual((await lastCall(page)).args, { call: " G4ABC " });
      await settle(page, "save_callsign", true, stateView({ callsign: "G4ABC" }));
      await dialog.waitFor({ state: "detached" });

      await page.getByTitle("Your callsign (click to change)").click();
      await dialog.getByRole("button", { name: "Remove" }).click();
      await waitPending(page, "save_callsign");
      assert.deepEqual((await lastCall(page)).args, { call: "" });
      await settle(page, "save_callsign", true, stateView());
      await dialog.waitFor({ state: "detached" });
      await page.getByTitle("Set your callsign").waitFor();
    });
  });
});

describe("key dialogs", () => {
  const refused = () => stateView({ hotspots: [hotspotView("dmr", { link: "offline", authFailed: true })] });

  test("install with a wrong password, then with the right one; the password never comes back", async () => {
    await withDialogs(refused(), async (page) => {
      await page.getByRole("button", { name: "Install key" }).click();
      const dialog = page.getByRole("dialog", { name: "Install key on Pi dmr" });
      await dialog.getByText("pi-star@10.0.0.2").waitFor();
      const password = dialog.getByLabel("Pi password");
      const submit = dialog.getByRole("button", { name: "Install key" });
      assert.equal(await submit.isDisabled(), true);
      await password.fill("wrong");
      await password.press("Enter");
      await waitPending(page, "install_key");
      assert.deepEqual(await lastCall(page), { name: "install_key", args: { id: "dmr", password: "wrong" } });
      const busy = dialog.getByRole("button", { name: "Installing…" });
      assert.equal(await busy.isDisabled(), true);
      await busy.click({ force: true });
      assert.equal((await callsNamed(page, "install_key")).length, 1);
      await settle(page, "install_key", true, { ok: false, keyLoginWorks: false, message: `The Pi refused the password. ${EVIL}` });
      await dialog.getByText(`The Pi refused the password. ${EVIL}`).waitFor();
      assert.equal(await password.inputValue(), "");
      assert.equal((await callsNamed(page, "get_state")).length, 1, "no reload after a failure");

      await password.fill("right");
      await submit.click();
      await settle(page, "install_key", false, "That hotspot is not in the list any more.");
      await dialog.getByText("That hotspot is not in the list any more.").waitFor();
      assert.equal(await password.inputValue(), "right");

      await submit.click();
      await settle(page, "install_key", true, { ok: true, keyLoginWorks: true, message: "Key installed. Key login works." });
      const done = dialog.getByText("Key installed. Key login works.");
      await done.waitFor();
      assert.equal(await done.getAttribute("data-tone"), "ok");
      await settle(page, "get_state", true, stateView());
      await dialog.getByRole("button", { name: "Done" }).click();
      await dialog.waitFor({ state: "detached" });
    });
  });

  test("the manual screen: commands as text, copy buttons, no Escape, Reconnect now", async () => {
    await withDialogs(refused(), async (page) => {
      await page.getByRole("button", { name: "Install key" }).click();
      await page.getByRole("button", { name: "Show manual steps" }).click();
      const screen = page.getByRole("dialog", { name: "SSH key setup" });
      await screen.getByText("Creating the key…").waitFor();
      assert.equal(await page.getByRole("dialog").count(), 1, "the install dialog closed");
      await waitPending(page, "setup_key");
      const pub = `ssh-ed25519 AAAA ${EVIL}`;
      await settle(page, "setup_key", true, {
        key: { privatePath: "/root/.ssh/zav_harnwick", publicPath: "/root/.ssh/zav_harnwick.pub", publicKey: pub, created: false },
        piCommands: `rpi-rw\necho '${pub}' >> ~/.ssh/authorized_keys\nrpi-ro`,
        testCommands: ["ssh -i /root/.ssh/zav_harnwick pi-star@10.0.0.2 echo connected", `ssh pi-star@${EVIL} echo connected`],
      });
      await screen.getByText("Using your existing key at").waitFor();
      const blocks = screen.locator("[data-copy-block]");
      assert.deepEqual(await blocks.evaluateAll((b) => b.map((x) => x.getAttribute("data-copy-block"))), [
        "Paste on the Pi",
        "Run in a terminal",
        "Run in a terminal",
      ]);
      assert.equal(await blocks.nth(0).locator("pre").textContent(), `rpi-rw\necho '${pub}' >> ~/.ssh/authorized_keys\nrpi-ro`);
      await blocks.nth(2).getByRole("button", { name: "Copy" }).click();
      await blocks.nth(2).getByRole("button", { name: "Copied" }).waitFor();
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `ssh pi-star@${EVIL} echo connected`);
      assert.equal(await blocks.nth(0).getByRole("button", { name: "Copy" }).count(), 1);
      await blocks.nth(2).getByRole("button", { name: "Copy" }).waitFor({ timeout: 10000 });

      await page.keyboard.press("Escape");
      assert.equal(await screen.count(), 1, "Escape leaves the screen open");
      await screen.getByRole("button", { name: "Reconnect now" }).click();
      await screen.waitFor({ state: "detached" });
      assert.deepEqual(await lastCall(page), { name: "retry_now", args: {} });
    });
  });

  test("a refused key set-up shows its text only", async () => {
    await withDialogs(stateView(), async (page) => {
      await page.getByRole("button", { name: "SSH key" }).click();
      const screen = page.getByRole("dialog", { name: "SSH key setup" });
      await settle(page, "setup_key", false, `Could not create the key: ${EVIL}`);
      await screen.getByText(`Could not create the key: ${EVIL}`).waitFor();
      assert.equal(await screen.getByRole("button", { name: "Reconnect now" }).count(), 0);
      await screen.getByRole("button", { name: "Close" }).click();
      await screen.waitFor({ state: "detached" });
    });
  });
});

describe("About", () => {
  test("checks on open, offers the download link and shows a refused link", async () => {
    await withDialogs(stateView(), async (page) => {
      // The page's timers stand still so that its own update check stays out of the way;
      // a little page time lets the dialog's opening effects run.
      await page.getByRole("button", { name: "About" }).click();
      await page.clock.runFor(200);
      const dialog = page.getByRole("dialog", { name: "About" });
      await dialog.getByText("build 0.0.24").waitFor();
      await dialog.getByText(/^Checking .+…$/).waitFor();
      assert.equal(await dialog.getByRole("button", { name: "Check now" }).isDisabled(), true);
      await settle(page, "check_update", true, {
        current: "0.0.24",
        latest: "0.0.25",
        available: true,
        url: "https://zav.example.org/download",
        notes: `Fixes ${EVIL}`,
      });
      await dialog.getByText("Build 0.0.25 is available").waitFor();
      await dialog.getByText(`Fixes ${EVIL}`).waitFor();
      // The page's notice follows at once.
      await page.getByText("Update available 0.0.25").waitFor();
      await dialog.getByRole("button", { name: "Open the download page" }).click();
      await waitPending(page, "open_url");
      assert.deepEqual(await lastCall(page), { name: "open_url", args: { url: "https://zav.example.org/download" } });
      await settle(page, "open_url", false, "That link is not allowed.");
      await dialog.getByText("That link is not allowed.").waitFor();

      await dialog.getByRole("button", { name: "Check now" }).click();
      await settle(page, "check_update", false, "Could not reach the website.");
      await dialog.getByText("Could not reach the website.").waitFor();
      assert.equal(await dialog.getByText("Build 0.0.25 is available").count(), 0, "a failed check shows only its error");
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });

      // Opened again with update information: no new check; "Check now" then says up to date.
      const before = (await callsNamed(page, "check_update")).length;
      await page.getByRole("button", { name: "About" }).click();
      await page.clock.runFor(200);
      await dialog.getByText("Build 0.0.25 is available").waitFor();
      assert.equal((await callsNamed(page, "check_update")).length, before);
      await dialog.getByRole("button", { name: "Check now" }).click();
      await settle(page, "check_update", true, { current: "0.0.25", latest: "0.0.25", available: false, url: null, notes: null });
      await dialog.getByText("You have the latest build (0.0.25).").waitFor();
    }, { clock: true });
  });
});

describe("outside the desktop shell", () => {
  test("the callsign stays on the page, the key screen shows the sample, QRZ shows why it cannot save", async () => {
    const b = await openBrowser({ width: 1600, height: 900 });
    const errors = [];
    b.page.on("pageerror", (e) => errors.push(String(e)));
    try {
      const page = b.page;
      await page.goto(server.url);
      await page.locator('[data-tile="hs:dmr"]').waitFor();
      await page.getByTitle("Your callsign (click to change)").click();
      const callsign = page.getByRole("dialog", { name: "Your callsign" });
      await callsign.getByLabel("Your callsign").fill(" m0xyz ");
      await callsign.getByLabel("Your callsign").press("Enter");
      await callsign.waitFor({ state: "detached" });
      await page.getByTestId("centre-group").getByText("M0XYZ", { exact: true }).waitFor();

      await page.getByRole("button", { name: "SSH key" }).click();
      const screen = page.getByRole("dialog", { name: "SSH key setup" });
      await screen.getByText("Created a new key at").waitFor();
      assert.match(await screen.locator("pre").first().textContent(), /authorized_keys/);
      await screen.getByRole("button", { name: "Reconnect now" }).click();
      await screen.waitFor({ state: "detached" });

      await page.getByRole("button", { name: "QRZ" }).click();
      const qrz = page.getByRole("dialog", { name: "QRZ lookup" });
      await qrz.getByLabel("QRZ user name").fill("G0DEMO");
      await qrz.getByRole("button", { name: "Save and test" }).click();
      await qrz.getByText("The desktop program is not connected.").waitFor();
      assert.deepEqual(errors, []);
      assert.deepEqual(b.outside, []);
    } finally {
      await b.close();
    }
  });
});

// Every dialog as the desktop window draws it: scrollbars that take room, each theme, texts the
// operator must type or recognise exactly, and the focus when a control goes away under it.
describe("every dialog in the window", () => {
  const HOST = "hotspot-Loft.local";
  const PORT = "/dev/ttyUSB0";
  const KEY = "/home/op/.ssh/zav_harnwick";
  const SETTINGS = "/home/op/.config/com.zav.harnwick/settings.json";
  const available = { current: "0.0.24", latest: "0.0.25", available: true, url: "https://zav.example.org/download", notes: "Fixes the clock.\nFaster start." };
  const exactState = () => {
    const base = stateView();
    return stateView({
      hotspots: [
        hotspotView("loft", {
          name: "Loft Pi",
          host: HOST,
          link: "offline",
          state: "offline",
          piTime: null,
          authFailed: true,
          linkDetail: `Permission denied (publickey) for pi-star@${HOST}`,
        }),
      ],
      configs: [{ id: "loft", name: "Loft Pi", host: HOST, user: "pi-star", port: 2222, enabled: true }],
      settingsPath: SETTINGS,
      warning: `Could not read ${SETTINGS}: permission denied`,
      keyPath: KEY,
      qrzUser: "g4abc",
      udp: { ...base.udp, configured: true, host: "127.0.0.1", port: 2238, link: "online" },
      meshcore: { ...base.meshcore, configured: true, host: "companion.local", port: 5000, linkDetail: "No answer from companion.local" },
      ftm400: { ...base.ftm400, configured: true, port: PORT, baud: 9600, linkDetail: `Could not open ${PORT}: Permission denied` },
    });
  };
  const keyInfo = {
    key: { privatePath: KEY, publicPath: `${KEY}.pub`, publicKey: "ssh-ed25519 AAAAC3Nza op@shack-PC", created: false },
    piCommands: "rpi-rw\necho 'ssh-ed25519 AAAAC3Nza op@shack-PC' >> ~/.ssh/authorized_keys\nrpi-ro",
    testCommands: [`ssh -i ${KEY} -p 2222 pi-star@${HOST} echo connected`],
  };
  /** Answers a command the page may have asked, without waiting for it. */
  const answerIfAsked = (page, name, value) => page.evaluate(([n, v]) => window.__fake.settle(n, true, v), [name, value]);

  // Each dialog, how it is opened, and the exact texts it shows (besides typed fields).
  const DIALOGS = [
    { label: "Add hotspot", open: (page) => page.getByRole("button", { name: "Add Pi" }).click() },
    {
      label: "Edit hotspot",
      exact: [HOST],
      open: async (page) => {
        await page.getByRole("button", { name: "Hotspot menu" }).click();
        await page.getByRole("button", { name: "Edit" }).click();
      },
    },
    { label: "Add radio", open: (page) => page.locator('[data-tile="radio"]').getByRole("button", { name: "Add radio" }).click() },
    { label: "UDP decodes", open: (page) => page.locator('[data-tile="udp"]').getByRole("button", { name: "Address" }).click() },
    { label: "MeshCore", exact: ["companion.local"], open: (page) => page.getByRole("button", { name: "MeshCore setup" }).click() },
    {
      label: "FTM-400",
      exact: [PORT, "/dev/ttyS0"],
      open: async (page) => {
        await page.getByRole("button", { name: "FTM-400 setup" }).click();
        await settle(page, "list_serial_ports", true, [
          { name: PORT, description: "FT232R USB UART" },
          { name: "/dev/ttyS0", description: "" },
        ]);
        await page.getByRole("button", { name: `${PORT} · FT232R USB UART` }).waitFor();
      },
    },
    { label: "QRZ lookup", exact: ["g4abc"], open: (page) => page.getByRole("button", { name: "QRZ" }).click() },
    { label: "Your callsign", open: (page) => page.getByTitle("Set your callsign").click() },
    {
      label: "Install key on Loft Pi",
      exact: [`pi-star@${HOST}`],
      open: (page) => page.getByRole("button", { name: "Install key" }).click(),
    },
    {
      label: "SSH key setup",
      exact: [KEY, "op@shack-PC", `pi-star@${HOST}`],
      open: async (page) => {
        await page.getByRole("button", { name: "SSH key" }).click();
        await settle(page, "setup_key", true, keyInfo);
        await page.getByText("Using your existing key at").waitFor();
      },
    },
    {
      label: "About",
      open: async (page) => {
        await page.getByRole("button", { name: "About" }).click();
        const dialog = page.getByRole("dialog", { name: "About" });
        // Opened before the page has update information, it asks; later it shows what it has.
        while ((await dialog.getByText("Build 0.0.25 is available").count()) === 0) {
          await answerIfAsked(page, "check_update", available);
          await page.waitForTimeout(20);
        }
      },
    },
  ];

  /** Opens one dialog and waits until its first control has the focus. */
  async function openDialog(page, d) {
    await d.open(page);
    const dialog = page.getByRole("dialog", { name: d.label });
    await dialog.waitFor();
    await page.waitForFunction(() => !!document.activeElement?.closest('[role="dialog"]'));
    return dialog;
  }
  async function closeDialog(page, dialog) {
    await dialog.getByRole("button", { name: "Close" }).first().click();
    await dialog.waitFor({ state: "detached" });
  }

  /** Every element of the dialog that scrolls its content, with its scrollbars and sizes. */
  function scrollers(label) {
    const dialog = document.querySelector(`[role="dialog"][aria-label="${label}"]`);
    const out = [];
    for (const el of [dialog, ...dialog.querySelectorAll("*")]) {
      if (["INPUT", "SELECT", "TEXTAREA"].includes(el.tagName)) continue;
      const st = getComputedStyle(el);
      if (!/auto|scroll/.test(`${st.overflowX} ${st.overflowY}`)) continue;
      const bx = parseFloat(st.borderLeftWidth) + parseFloat(st.borderRightWidth);
      const by = parseFloat(st.borderTopWidth) + parseFloat(st.borderBottomWidth);
      out.push({
        el: `${el.tagName.toLowerCase()}.${String(el.className).split(/\s+/).join(".")}`,
        vbar: Math.round(el.offsetWidth - el.clientWidth - bx),
        hbar: Math.round(el.offsetHeight - el.clientHeight - by),
        wide: el.scrollWidth - el.clientWidth,
        tall: el.scrollHeight - el.clientHeight,
      });
    }
    return out;
  }

  /** The drawn texts holding one of `needles`, each with its computed letter case. */
  function exactTexts(needles) {
    const found = [];
    const look = (el, text) => {
      for (const n of needles) {
        if (!text.includes(n)) continue;
        const st = getComputedStyle(el);
        found.push({ needle: n, where: `${el.tagName.toLowerCase()}.${String(el.className).split(/\s+/).join(".")}`, transform: st.textTransform, caps: st.fontVariantCaps });
      }
    };
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if (n.parentElement && n.parentElement.getClientRects().length > 0) look(n.parentElement, n.textContent);
    }
    for (const field of document.querySelectorAll("input")) look(field, field.value);
    return found;
  }

  /**
   * The dashboard of `exactState` in a large window with scrollbars that take room, as the
   * desktop window draws them; `fn(page, theme)` runs once in each theme.
   */
  async function inEachTheme(fn) {
    const b = await openBrowser({ width: 1920, height: 1080, scrollbars: true });
    try {
      await b.context.addInitScript(fakeBridgeScript);
      const page = b.page;
      await page.goto(server.url);
      await settle(page, "get_state", true, exactState());
      await page.locator("[data-tile]").first().waitFor();
      for (const theme of ["dark", "light", "neon"]) {
        await page.evaluate((t) => {
          document.documentElement.dataset.theme = t;
          return document.fonts.ready;
        }, theme);
        await fn(page, theme);
      }
    } finally {
      await b.close();
    }
  }

  test("no scrollbar unless the content is taller than the window, in each theme", async () => {
    await inEachTheme(async (page, theme) => {
      for (const d of DIALOGS) {
        const dialog = await openDialog(page, d);
        // Opened in a large window, where every dialog fits, then the window made small.
        for (const [width, height] of [[1920, 1080], [760, 520]]) {
          await page.setViewportSize({ width, height });
          const found = await page.evaluate(scrollers, d.label);
          const where = `${d.label}, ${theme} at ${width}x${height}`;
          assert.ok(found.length > 0, `${where}: nothing in the dialog scrolls`);
          for (const s of found) {
            assert.equal(s.hbar, 0, `${where}: ${s.el} shows a horizontal scrollbar`);
            assert.ok(s.wide <= 0, `${where}: ${s.el} is ${s.wide} px too wide`);
            if (width === 1920) {
              assert.equal(s.vbar, 0, `${where}: ${s.el} shows a vertical scrollbar`);
              assert.ok(s.tall <= 0, `${where}: ${s.el} is ${s.tall} px too tall`);
            }
          }
        }
        await page.setViewportSize({ width: 1920, height: 1080 });
        await closeDialog(page, dialog);
      }
    });
  });

  test("in the smallest window, names stay whole, short values on one line, and cut texts show an ellipsis, in each theme", async () => {
    await inEachTheme(async (page, theme) => {
      for (const d of DIALOGS) {
        // Opened where every opener shows, then the window made small.
        const dialog = await openDialog(page, d);
        await page.setViewportSize({ width: 760, height: 520 });
        const t = await page.evaluate(probeTexts, { within: '[role="dialog"]' });
        const where = `${d.label}, ${theme}`;
        assert.ok(t.texts > 0, `${where}: no text measured`);
        assert.deepEqual({ cut: t.cut, broken: t.broken, wrapped: t.wrapped }, { cut: [], broken: [], wrapped: [] }, where);
        await page.setViewportSize({ width: 1920, height: 1080 });
        await closeDialog(page, dialog);
      }
    });
  });

  test("paths, hosts, users and keys are drawn in their own case, on the page and in every dialog", async () => {
    await withDialogs(exactState(), async (page) => {
      const check = async (where, needles) => {
        const found = await page.evaluate(exactTexts, needles);
        for (const n of needles) assert.ok(found.some((f) => f.needle === n), `${where}: ${n} not shown`);
        const changed = found.filter((f) => f.transform !== "none" || f.caps !== "normal");
        assert.deepEqual(changed, [], `${where}: texts drawn in another case`);
      };
      await page.locator('[data-tile="net"]').getByRole("button", { name: "Show details" }).click();
      await check("the dashboard", [SETTINGS, PORT, HOST, "companion.local"]);
      for (const d of DIALOGS) {
        if (!d.exact) continue;
        const dialog = await openDialog(page, d);
        await check(d.label, d.exact);
        await closeDialog(page, dialog);
      }
    });
  });

  test("the focus stays in the dialog when the control that has it is disabled or goes away", async () => {
    await withDialogs(exactState(), async (page) => {
      const focusInDialog = () => page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]'));
      // A button disabled while it runs: About focuses "Check now", and its first check, asked
      // as it opens, disables it; so does a press.
      const about = page.getByRole("dialog", { name: "About" });
      await page.getByRole("button", { name: "About" }).click();
      await about.getByRole("button", { name: "Check now" }).waitFor();
      await waitPending(page, "check_update");
      assert.equal(await focusInDialog(), true, "About opened: focus left the dialog");
      await settle(page, "check_update", true, available);
      await about.getByRole("button", { name: "Check now" }).click();
      assert.equal(await about.getByRole("button", { name: "Check now" }).isDisabled(), true);
      assert.equal(await focusInDialog(), true, "Check now disabled: focus left the About dialog");
      await page.keyboard.press("Tab");
      assert.equal(await focusInDialog(), true, "Tab after Check now");
      await settle(page, "check_update", true, available);
      await page.keyboard.press("Escape");
      await about.waitFor({ state: "detached" });

      // A button that goes away once its work is done.
      const qrz = await openDialog(page, DIALOGS.find((d) => d.label === "QRZ lookup"));
      await qrz.getByRole("button", { name: "Remove login" }).click();
      await settle(page, "save_qrz", true, { status: "notConfigured" });
      await settle(page, "get_state", true, { ...exactState(), qrzUser: null });
      await qrz.getByRole("button", { name: "Remove login" }).waitFor({ state: "detached" });
      assert.equal(await focusInDialog(), true, "Remove login gone: focus left the QRZ dialog");
      await page.keyboard.press("Escape");
      await qrz.waitFor({ state: "detached" });

      // A form disabled while busy and then replaced by its result.
      const install = await openDialog(page, DIALOGS.find((d) => d.label === "Install key on Loft Pi"));
      await install.getByLabel("Pi password").fill("right");
      await install.getByRole("button", { name: "Install key" }).click();
      await install.getByRole("button", { name: "Installing…" }).waitFor();
      assert.equal(await focusInDialog(), true, "Installing…: focus left the dialog");
      await settle(page, "install_key", true, { ok: true, keyLoginWorks: true, message: "Key installed. Key login works." });
      await install.getByRole("button", { name: "Done" }).waitFor();
      assert.equal(await focusInDialog(), true, "result shown: focus left the dialog");
      await page.keyboard.press("Escape");
      await install.waitFor({ state: "detached" });
    });
  });
});
