// Texts in the real window, as WebKitGTK lays them out with the faces this desktop has: the
// themes name Windows fonts, and WebKitGTK falls back to DejaVu Sans and DejaVu Sans Mono, which
// are wider. In each theme, at the window sizes the operator uses, with the sample data on and
// the FTM-400 given a port: the FTM-400 tile's name on one line, sunrise and sunset each on one
// line, the wind cut only with an ellipsis, the clocks at a time of wide digits clear of the top
// bar's buttons, the hotspot cards' network chips showing a recognisable part of their names or
// none, and the names in the Add hotspot dialog's hints whole. In every dialog, for a user whose
// home folder is deep and has a hyphen: each button's label inside its button, each placeholder
// whole in its field, no text past the card's edge, and the paths broken only after a "/". The
// page's clock is set through the page's own Date.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "page_script.h"
#include "platform/process.h"
#include "settings/records.h"

// Last: it brings Xlib, whose macros would clash with the names above.
#include "window_fixture.h"

namespace harnwick {
namespace {

// Helpers every check below starts with: on how many lines a range of text stands, and the
// range of an element's text.
constexpr const char* kHelpers = R"JS(
  const lines = (range) => {
    const mids = [...range.getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5)
      .map((r) => (r.top + r.bottom) / 2).sort((a, b) => a - b);
    let n = 0, last = -1e9;
    for (const m of mids) { if (m - last > 4) n++; last = m; }
    return n;
  };
  const textOf = (el) => { const r = document.createRange(); r.selectNodeContents(el); return r; };
  const overlap = (a, b) => Math.min(Math.min(a.right, b.right) - Math.max(a.left, b.left),
                                     Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top));
  const faults = [];
  const clipsOf = (el) => {
    const boxes = [];
    const stop = el.closest('section, .dlg-card');
    for (let a = el; a && a !== stop?.parentElement; a = a.parentElement) {
      const st = getComputedStyle(a);
      if (st.overflowX !== 'visible' || st.overflowY !== 'visible') boxes.push(a.getBoundingClientRect());
    }
    return boxes;
  };
  const inside = (r, box) => r.left >= box.left - 0.5 && r.right <= box.right + 0.5 &&
                             r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5;
  const shownLetters = (el) => {
    const node = document.createTreeWalker(el, NodeFilter.SHOW_TEXT).nextNode();
    if (!node) return 0;
    const boxes = clipsOf(node.parentElement);
    const own = node.parentElement;
    const st = getComputedStyle(own);
    let ellipsis = 0;
    if (st.textOverflow === 'ellipsis' && own.scrollWidth > own.clientWidth) {
      const probe = document.createElement('span');
      probe.textContent = '\u2026';
      probe.style.cssText = 'position:absolute;white-space:pre;visibility:hidden';
      own.appendChild(probe);
      ellipsis = probe.getBoundingClientRect().width;
      probe.remove();
    }
    let n = 0;
    for (let i = 0; i < node.length; i++) {
      const r = document.createRange(); r.setStart(node, i); r.setEnd(node, i + 1);
      const c = r.getBoundingClientRect();
      const cut = { left: c.left, top: c.top, bottom: c.bottom, right: c.right + ellipsis };
      if (c.width > 0 && boxes.every((b) => inside(cut, b))) n++;
    }
    return n;
  };
)JS";

// The dashboard's texts; the list of what is wrong (empty when all holds).
constexpr const char* kDashboardChecks = R"JS(
  const ftm = [...document.querySelectorAll('h2')].find((h) => h.textContent === 'FTM-400');
  if (!ftm) faults.push('no FTM-400 tile');
  else if (lines(textOf(ftm)) !== 1) faults.push('the FTM-400 title stands on ' + lines(textOf(ftm)) + ' lines');

  const sun = document.querySelector('[data-testid=sun-times]');
  if (!sun) faults.push('no sunrise and sunset');
  else for (const s of sun.querySelectorAll('span')) {
    if (lines(textOf(s)) > 1) faults.push('"' + s.textContent + '" stands on ' + lines(textOf(s)) + ' lines');
  }

  const wind = document.querySelector('[data-testid=weather-wind]');
  const walker = wind && document.createTreeWalker(wind, NodeFilter.SHOW_TEXT);
  let node = walker && walker.nextNode();
  while (node && node.textContent.trim() === '') node = walker.nextNode();
  if (!node) faults.push('no wind value');
  else {
    const range = document.createRange(); range.selectNodeContents(node);
    const text = range.getBoundingClientRect();
    const holder = node.parentElement;
    const st = getComputedStyle(holder);
    const fits = text.right <= wind.getBoundingClientRect().right + 0.5;
    const ellipsis = st.textOverflow === 'ellipsis' && st.overflowX !== 'visible' &&
                     (holder.closest('[title]')?.getAttribute('title') ?? '') !== '';
    if (!fits && !ellipsis) faults.push('the wind "' + node.textContent + '" is cut without an ellipsis and a tooltip');
  }

  for (const chip of document.querySelectorAll('.card-chip')) {
    const text = chip.textContent;
    const shown = shownLetters(chip);
    const title = chip.closest('section')?.querySelector('.card-name')?.getAttribute('title') ?? '';
    if (shown === 0 && !title.includes(text)) faults.push('the chip "' + text + '" is hidden and the tooltip "' + title + '" does not name it');
    if (shown > 0 && shown < Math.min(4, text.length)) faults.push('the chip "' + text + '" shows ' + shown + ' letters');
  }

  const bar = document.querySelector('.topbar');
  const clocks = [...bar.querySelectorAll('[data-testid=compact-utc], [data-testid=centre-group] [title]')]
    .filter((c) => c.getClientRects().length > 0 && !c.querySelector('button') && c.tagName !== 'BUTTON');
  if (clocks.length === 0) faults.push('no clock in the top bar');
  const others = [...bar.querySelectorAll('button, .pill')].filter((b) => b.getClientRects().length > 0);
  for (const c of clocks) {
    const t = textOf(c).getBoundingClientRect();
    for (const b of others) {
      if (c.contains(b) || b.contains(c)) continue;
      const by = overlap(t, b.getBoundingClientRect());
      if (by > 0.5) faults.push('the clock "' + c.textContent + '" overlaps "' + b.textContent + '" by ' + by.toFixed(1) + ' px');
    }
  }
  return faults;
)JS";

// The open dialog's hints: each name with a hyphen or a dot on one line.
constexpr const char* kHintChecks = R"JS(
  const hints = [...document.querySelectorAll('[role=dialog] .dlg-hint')];
  if (hints.length === 0) faults.push('no hint in the dialog');
  for (const h of hints) {
    const walker = document.createTreeWalker(h, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      for (const m of n.textContent.matchAll(/[\p{L}\p{N}_]+(?:[-.][\p{L}\p{N}_]+)+/gu)) {
        const r = document.createRange(); r.setStart(n, m.index); r.setEnd(n, m.index + m[0].length);
        if (lines(r) > 1) faults.push('"' + m[0] + '" is broken over ' + lines(r) + ' lines');
      }
    }
  }
  return faults;
)JS";

// Where a run of text starts a new line, as offsets into the text of `el` (its text nodes in
// order): `breaksIn(el, from, to)`.
constexpr const char* kBreakHelpers = R"JS(
  const breaksIn = (el, from, to) => {
    const chars = [];
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) for (let i = 0; i < n.length; i++) chars.push([n, i]);
    const out = [];
    let last = null;
    for (let k = from; k < to; k++) {
      const r = document.createRange(); r.setStart(chars[k][0], chars[k][1]); r.setEnd(chars[k][0], chars[k][1] + 1);
      const rects = [...r.getClientRects()].filter((c) => c.width > 0.5);
      if (rects.length === 0) continue;
      const mid = (rects[0].top + rects[0].bottom) / 2;
      if (last !== null && mid - last > 4) out.push(k);
      last = mid;
    }
    return out;
  };
  const pathFaults = (el, path, where) => {
    const at = el.textContent.indexOf(path);
    if (at < 0) { faults.push(where + ' does not name ' + path); return; }
    for (const k of breaksIn(el, at, at + path.length)) {
      if (path[k - at - 1] !== '/') faults.push(where + ': the path breaks at "' + path.slice(Math.max(0, k - at - 8), k - at) + '|' + path.slice(k - at, k - at + 8) + '"');
    }
    const boxes = clipsOf(el);
    const chars = [];
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) for (let i = 0; i < n.length; i++) chars.push([n, i]);
    const lost = [];
    for (let k = at; k < at + path.length + 1 && k < chars.length; k++) {
      const r = document.createRange(); r.setStart(chars[k][0], chars[k][1]); r.setEnd(chars[k][0], chars[k][1] + 1);
      const c = r.getBoundingClientRect();
      if (c.width > 0.5 && !boxes.every((b) => inside(c, b))) lost.push(el.textContent[k]);
    }
    if (lost.length > 0) faults.push(where + ': ' + lost.length + ' letters of the path are cut away ("' + lost.join('') + '")');
  };
)JS";

// The open dialog's texts: each button's label inside its button and the button inside the
// card; no text past the card's edge; each of `paths` that the dialog names broken only after a
// "/" and wholly shown; then, with every text field emptied, each placeholder whole in its field.
constexpr const char* kDialogChecks = R"JS(
  const dlg = document.querySelector('[role=dialog]');
  const name = dlg.getAttribute('aria-label');
  const scroll = dlg.querySelector('.dlg-scroll');
  const sb = scroll.getBoundingClientRect();
  const sst = getComputedStyle(scroll);
  const room = { left: sb.left + parseFloat(sst.paddingLeft), right: sb.right - parseFloat(sst.paddingRight) };
  for (const b of dlg.querySelectorAll('button')) {
    if (b.getClientRects().length === 0) continue;
    const box = b.getBoundingClientRect();
    const label = b.textContent.trim();
    const rects = [...textOf(b).getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5);
    const out = rects.filter((r) => !inside(r, box));
    if (out.length > 0) {
      const worst = Math.max(...out.map((r) => Math.max(box.left - r.left, r.right - box.right, box.top - r.top, r.bottom - box.bottom)));
      faults.push(name + ': the label "' + label + '" leaves its ' + box.width.toFixed(0) + 'x' + box.height.toFixed(0) + ' px button by ' + worst.toFixed(1) + ' px');
    }
    if (box.left < room.left - 0.5 || box.right > room.right + 0.5) faults.push(name + ': the button "' + label + '" runs past the card');
  }
  const walker = document.createTreeWalker(scroll, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.textContent.trim() === '' || n.parentElement.closest('pre, button, select')) continue;
    const r = document.createRange(); r.selectNodeContents(n);
    const past = Math.max(0, ...[...r.getClientRects()].filter((c) => c.width > 0.5).map((c) => Math.max(room.left - c.left, c.right - room.right)));
    if (past > 0.5) faults.push(name + ': "' + n.textContent.trim().slice(0, 40) + '" runs ' + past.toFixed(0) + ' px past the card');
  }
  for (const path of paths) {
    const el = [...scroll.querySelectorAll('p')].find((p) => p.textContent.includes(path));
    if (el) pathFaults(el, path, name);
  }
  const fields = [...dlg.querySelectorAll('input[placeholder]')].filter((f) => f.getClientRects().length > 0);
  for (const f of fields) {
    if (f.value === '') continue;
    f.value = '';
    f.dispatchEvent(new Event('input', { bubbles: true }));
  }
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  for (const f of fields) {
    const st = getComputedStyle(f);
    const probe = document.createElement('span');
    probe.textContent = f.placeholder;
    probe.style.cssText = 'position:absolute;white-space:pre;visibility:hidden';
    for (const p of ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'letterSpacing', 'wordSpacing', 'textTransform']) probe.style[p] = st[p];
    document.body.appendChild(probe);
    const need = probe.getBoundingClientRect().width;
    probe.remove();
    const has = f.clientWidth - parseFloat(st.paddingLeft) - parseFloat(st.paddingRight);
    if (need > has + 0.5) faults.push(name + ': the placeholder "' + f.placeholder + '" needs ' + need.toFixed(0) + ' px in a field of ' + has.toFixed(0));
  }
  return faults;
)JS";

// The hotspot card's detail naming the missing key: the path broken only after a "/" and shown.
constexpr const char* kCardDetailChecks = R"JS(
  const detail = [...document.querySelectorAll('section[data-hotspot-id] .long-text')]
    .find((d) => d.textContent.startsWith('No SSH key found at'));
  if (!detail) faults.push('no card names the missing key');
  else pathFaults(detail, paths[0], 'the card');
  return faults;
)JS";

// The page's Date made to give a time the test sets (window.__setTime(iso)); the page's own
// timers still tick each second.
constexpr const char* kSettableClock = R"JS(
  if (!window.__setTime) {
    const Real = Date;
    let offset = 0;
    class Fake extends Real {
      constructor(...a) { if (a.length === 0) super(Real.now() + offset); else super(...a); }
      static now() { return Real.now() + offset; }
    }
    window.Date = Fake;
    window.__setTime = (iso) => { offset = Real.parse(iso) - Real.now(); };
  }
  return true;
)JS";

// The page's faces: each kind of text measured in its own face and in the one expected; the
// same width means the same face. DejaVu Sans and DejaVu Sans Mono differ in width, so a
// wrong face shows.
constexpr const char* kFaces = R"JS(
  const ctx = document.createElement('canvas').getContext('2d');
  const sample = 'FTM-400 pi-star.local 22:05:36 Wm';
  const width = (el, family) => {
    const st = getComputedStyle(el);
    ctx.font = st.fontStyle + ' ' + st.fontWeight + ' 20px ' + family;
    return ctx.measureText(sample).width;
  };
  const out = {};
  for (const [kind, sel] of [['text', '.topbar .chip'], ['mono', '.mono'], ['display', '.app-name']]) {
    const el = document.querySelector(sel);
    const own = width(el, getComputedStyle(el).fontFamily);
    out[kind] = ['DejaVu Sans', 'DejaVu Sans Mono', 'Orbitron', 'Rajdhani']
      .filter((f) => Math.abs(width(el, '"' + f + '"') - own) < 0.01).join(',');
  }
  return [out.text, out.mono, out.display].join(' | ');
)JS";

class TextFit : public WindowEndToEnd {
 protected:
  // Resizes the window as a window manager would, and waits until the page has that size.
  void resize(PageChannel& page, Window w, int width, int height) {
    XResizeWindow(dpy_, w, width, height);
    XFlush(dpy_);
    const std::string size = std::to_string(width) + " " + std::to_string(height);
    ASSERT_EQ(page.wait_for("return innerWidth + ' ' + innerHeight", quoted(size)), quoted(size));
  }
};

// A second of the page's clock and two drawn frames.
constexpr const char* kNextTick =
    "await new Promise(r => setTimeout(r, 1100));"
    "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return true";

TEST_F(TextFit, NamesValuesAndClocksFitWithTheDesktopsFacesInEachThemeAndSize) {
  auto app = start(HARNWICK_PROBE, user_env());
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  auto window = wait_for_window();
  ASSERT_TRUE(window);

  // A port the FTM-400 tile names beside its title; the sample data for the weather.
  const std::string port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  ASSERT_EQ(page.eval("const s = await window.__harnwick.invoke('save_ftm400', {port: '" + port +
                      "', baud: 38400}); return s.ftm400.port"),
            quoted(port));
  ASSERT_EQ(page.eval(press(".topbar button", "Demo mode")), "true");
  ASSERT_EQ(page.wait_for("return !!document.querySelector('[data-testid=weather-wind]')", "true"), "true");
  ASSERT_EQ(page.wait_for("return document.body.innerText.includes('" + port + "')", "true"), "true");
  ASSERT_EQ(page.eval(one_line(kSettableClock)), "true");

  // What each theme's texts are drawn in: plain texts, figures, the display face.
  const std::vector<std::pair<const char*, const char*>> faces = {
      {"dark", "Rajdhani | DejaVu Sans Mono | Orbitron"},
      {"light", "DejaVu Sans | DejaVu Sans Mono | Orbitron"},
      {"neon", "DejaVu Sans Mono | DejaVu Sans Mono | DejaVu Sans Mono"},
  };
  for (const auto& [theme, expected_faces] : faces) {
    SCOPED_TRACE(theme);
    ASSERT_EQ(page.eval(press("[aria-label=Theme] button", theme)), "true");
    ASSERT_EQ(page.wait_for("return document.documentElement.dataset.theme", quoted(theme)), quoted(theme));
    ASSERT_EQ(page.wait_for("await document.fonts.ready; return true", "true"), "true");
    EXPECT_EQ(page.eval(one_line(kFaces)), quoted(expected_faces));

    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1600, 900}, {1280, 860}, {1180, 780}, {760, 520}}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
      resize(page, *window, width, height);
      // The clocks' boxes measured while they show narrow digits (the theme chip pressed again
      // has them measure), then the clocks at a time of wide ones.
      ASSERT_EQ(page.eval("window.__setTime('2026-01-14T11:11:11Z'); return true"), "true");
      ASSERT_EQ(page.eval(kNextTick), "true");
      ASSERT_EQ(page.eval(press("[aria-label=Theme] button", theme)), "true");
      ASSERT_EQ(page.eval(kNextTick), "true");
      ASSERT_EQ(page.eval("window.__setTime('2026-01-14T22:05:36Z'); return true"), "true");
      ASSERT_EQ(page.eval(kNextTick), "true");
      EXPECT_EQ(page.eval(one_line(std::string(kHelpers) + kDashboardChecks)), "[]");

      ASSERT_EQ(page.eval(press(".rail button", "Add Pi")), "true");
      ASSERT_EQ(page.wait_for("return document.querySelector('[role=dialog]')?.getAttribute('aria-label') ?? null",
                              quoted("Add hotspot")),
                quoted("Add hotspot"));
      EXPECT_EQ(page.eval(one_line(std::string(kHelpers) + kHintChecks)), "[]");
      ASSERT_EQ(page.eval(press("[role=dialog] button", "Cancel")), "true");
      ASSERT_EQ(page.wait_for("return document.querySelector('[role=dialog]') === null", "true"), "true");
    }
  }
  close_and_expect_exit(*app);
}

// Every dialog at each theme and size, for a user whose home folder lies deep, with a hyphen and a
// long name, with every device set up (so that each dialog shows its switch-off button) and a
// hotspot stored without a key (so that its card names the key's path and offers to install it).
TEST_F(TextFit, DialogButtonsPlaceholdersAndPathsFitInEachThemeAndSize) {
  const fs::path home = home_.path() / "run-b" / "home" / "alexandrinawilhelminasmyth";
  const fs::path config = home / ".config";
  const std::string folder = (config / "com.zav.harnwick").string();
  const std::string key = (home / ".ssh" / "zav_harnwick").string();

  HotspotConfig shack;
  shack.id = "shack";
  shack.name = "Shack Pi";
  shack.host = "127.0.0.1";
  RadioConfig radio;
  radio.id = "ft710";
  radio.name = "FT-710";
  radio.source = RadioSourceConfig::udp(47212);
  Settings settings;
  settings.hotspots = {shack};
  settings.radios = {radio};
  settings.qrz = QrzCreds{"GM4QXZ", "secret"};
  settings.udp = UdpConfig{"127.0.0.1", 47211};
  settings.meshcore = MeshConfig{"127.0.0.1", 47213, true};
  settings.ftm400 = FtmConfig{"/dev/ttyUSB-none", 9600};
  settings.callsign = "GM4QXZ";
  ASSERT_TRUE(settings.save(settings_path_in(config)));

  std::vector<std::string> env;
  for (const auto& e : user_env()) {
    if (e.rfind("HOME=", 0) != 0 && e.rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(e);
  }
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_CONFIG_HOME=" + config.string());
  auto app = start(HARNWICK_PROBE, env);
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  auto window = wait_for_window();
  ASSERT_TRUE(window);
  ASSERT_EQ(page.wait_for("return document.body.innerText.includes('No SSH key found at')", "true"), "true");

  const std::string paths = "const paths = ['" + key + "', '" + folder + "'];";
  const std::string checks = std::string(kHelpers) + kBreakHelpers + paths;
  // Each dialog: its name and the script that opens it (false when its opener is not shown, as
  // the top bar's callsign in a narrow window). The key set-up screen comes last: it makes the
  // key, after which the card no longer offers to install one.
  const std::string menu_then_edit =
      "document.querySelector('button[aria-label=\"Hotspot menu\"]').click();"
      "await new Promise(r => setTimeout(r, 100));" + press("[data-hotspot-id] button", "Edit");
  const std::vector<std::pair<std::string, std::string>> dialogs = {
      {"Add hotspot", press(".rail button", "Add Pi")},
      {"Edit hotspot", menu_then_edit},
      {"Install key on Shack Pi", press("[data-hotspot-id] button", "Install key")},
      {"Add radio", press("button", "Add radio")},
      {"UDP decodes", press("button", "Address")},
      {"MeshCore", "document.querySelector('button[aria-label=\"MeshCore setup\"]').click(); return true"},
      {"FTM-400", "document.querySelector('button[aria-label=\"FTM-400 setup\"]').click(); return true"},
      {"QRZ lookup", press(".rail button", "QRZ")},
      {"Your callsign", "const b = document.querySelector('[data-testid=centre-group] button');"
                        "if (!b || b.getClientRects().length === 0) return false; b.click(); return true"},
      {"About", press(".rail button", "About")},
  };
  const std::vector<std::pair<int, int>> sizes = {{1600, 900}, {1280, 860}, {1180, 780}, {760, 520}};
  const auto check_dialog = [&](const std::string& name, const std::string& open) {
    SCOPED_TRACE(name);
    const std::string opened = page.eval(open);
    if (name == "Your callsign" && opened == "false") return;
    ASSERT_EQ(opened, "true");
    ASSERT_EQ(page.wait_for("return document.querySelector('[role=dialog]')?.getAttribute('aria-label') ?? null",
                            quoted(name)),
              quoted(name));
    ASSERT_EQ(page.wait_for("await document.fonts.ready; await new Promise(r => requestAnimationFrame(() =>"
                            " requestAnimationFrame(r))); return true",
                            "true"),
              "true");
    EXPECT_EQ(page.eval(one_line(checks + kDialogChecks)), "[]");
    ASSERT_EQ(page.eval("document.querySelector('[role=dialog] button[aria-label=Close]').click(); return true"),
              "true");
    ASSERT_EQ(page.wait_for("return document.querySelector('[role=dialog]') === null", "true"), "true");
  };
  const auto each_theme_and_size = [&](const std::function<void()>& check) {
    for (const char* theme : {"dark", "light", "neon"}) {
      SCOPED_TRACE(theme);
      ASSERT_EQ(page.eval(press("[aria-label=Theme] button", theme)), "true");
      ASSERT_EQ(page.wait_for("return document.documentElement.dataset.theme", quoted(theme)), quoted(theme));
      for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        resize(page, *window, width, height);
        check();
      }
    }
  };
  // The card names the key between its attempts to connect (while connecting it shows no detail).
  const std::string detail_shown =
      "return [...document.querySelectorAll('section[data-hotspot-id] .long-text')]"
      ".some((d) => d.textContent.startsWith('No SSH key found at'))";
  each_theme_and_size([&] {
    ASSERT_EQ(page.wait_for(detail_shown, "true"), "true");
    EXPECT_EQ(page.eval(one_line(checks + kCardDetailChecks)), "[]");
    for (const auto& [name, open] : dialogs) check_dialog(name, open);
  });
  each_theme_and_size([&] { check_dialog("SSH key setup", press(".rail button", "SSH key")); });
  close_and_expect_exit(*app);
}

// A clock's box measured while its text was narrower (the display face still loading, say)
// must grow at the clock's next tick, also where the text sits at the box's end and so runs
// out at its start, where the box's own scroll width does not show it.
TEST_F(TextFit, AClockBoxMeasuredTooNarrowGrowsAtTheNextTick) {
  auto app = start(HARNWICK_PROBE, user_env());
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  ASSERT_EQ(page.wait_for("await document.fonts.ready; return true", "true"), "true");
  // The top bar's clock at the window's first size, its box as a measure in a narrower face
  // would have left it.
  const std::string squeeze =
      "const c = document.querySelector('[data-testid=compact-utc]');"
      "if (!c || c.getClientRects().length === 0) return 'no compact clock';"
      "c.style.width = Math.round(c.getBoundingClientRect().width / 2) + 'px'; return true";
  ASSERT_EQ(page.eval(squeeze), "true");
  ASSERT_EQ(page.eval(kNextTick), "true");
  ASSERT_EQ(page.eval(kNextTick), "true");
  const std::string inside =
      "const c = document.querySelector('[data-testid=compact-utc]'); const box = c.getBoundingClientRect();"
      "return [...c.children].map(e => e.getBoundingClientRect())"
      "  .every(r => r.left >= box.left - 0.5 && r.right <= box.right + 0.5)";
  EXPECT_EQ(page.eval(inside), "true") << "the clock's text runs out of its box";
  const std::string clear_of_chips =
      "const t = document.querySelector('[data-testid=compact-utc]').getBoundingClientRect();"
      "return [...document.querySelectorAll('.topbar button')].map(b => b.getBoundingClientRect())"
      "  .every(b => b.right <= t.left + 0.5 || b.left >= t.right - 0.5)";
  EXPECT_EQ(page.eval(clear_of_chips), "true") << "the clock lies over a button of the top bar";
  close_and_expect_exit(*app);
}

}  // namespace
}  // namespace harnwick
