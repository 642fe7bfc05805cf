// Texts in the real window, as WebKitGTK lays them out with the faces this desktop has: the
// themes name Windows fonts, and WebKitGTK falls back to DejaVu Sans and DejaVu Sans Mono, which
// are wider. In each theme, at the window sizes the operator uses, with the sample data on and
// the FTM-400 given a port: the FTM-400 tile's name on one line, sunrise and sunset each on one
// line, the wind cut only with an ellipsis, the clocks at a time of wide digits clear of the top
// bar's buttons, and the names in the Add hotspot dialog's hints whole. The page's clock is set
// through the page's own Date.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "page_script.h"
#include "platform/process.h"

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
