// The drop-down lists of the dialogs as WebKitGTK draws them in the real window, in each theme.
// The engine may draw a list with the desktop theme's own widget look, which the page's computed
// styles cannot show; so the window's pixels are read (X11) inside each list's box and the
// contrast between its text and its background is measured as WCAG defines it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "page_script.h"
#include "platform/process.h"

// Last: it brings Xlib, whose macros would clash with the names above.
#include "window_fixture.h"

namespace harnwick {
namespace {

// The window's pixels as 0xRRGGBB, row by row.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

int shift_of(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

std::uint32_t channel(unsigned long pixel, unsigned long mask) {
  const unsigned long v = (pixel & mask) >> shift_of(mask);
  const unsigned long max = mask >> shift_of(mask);
  return max ? static_cast<std::uint32_t>(v * 255 / max) : 0;
}

// WCAG relative luminance of an sRGB colour.
double luminance(std::uint32_t rgb) {
  auto lin = [](std::uint32_t c) {
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin((rgb >> 16) & 0xff) + 0.7152 * lin((rgb >> 8) & 0xff) + 0.0722 * lin(rgb & 0xff);
}

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// A box of the page, in CSS pixels (the window draws at one device pixel per CSS pixel).
struct Box {
  std::string name;
  int left = 0, top = 0, width = 0, height = 0;
};

// Reads "name|left|top|width|height;..." as the page gives it.
std::vector<Box> parse_boxes(std::string text) {
  if (text.size() >= 2 && text.front() == '"') text = text.substr(1, text.size() - 2);
  std::vector<Box> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    start = end + 1;
    const auto bar = item.find('|');
    if (bar == std::string::npos) continue;
    Box b;
    b.name = item.substr(0, bar);
    if (std::sscanf(item.c_str() + bar + 1, "%d|%d|%d|%d", &b.left, &b.top, &b.width, &b.height) == 4) out.push_back(b);
  }
  return out;
}

// Text against background inside a list's box: the background is the box's most common colour,
// the text the pixel whose luminance lies furthest from it. The border, the rounded corners and
// the arrow at the right end are left out; what is left holds the chosen entry.
struct Reading {
  double ratio = 0;
  std::uint32_t background = 0;
  std::uint32_t text = 0;
};
Reading read_box(const Capture& shot, const Box& b) {
  const int inset = 4;
  const int arrow = std::max(36, b.width * 3 / 10);
  const int x0 = std::max(0, b.left + inset), x1 = std::min(shot.width, b.left + b.width - arrow);
  const int y0 = std::max(0, b.top + inset), y1 = std::min(shot.height, b.top + b.height - inset);
  std::map<std::uint32_t, int> counts;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++counts[shot.at(x, y)];
  Reading r;
  if (counts.empty()) return r;
  r.background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& c) { return a.second < c.second; })->first;
  const double back = luminance(r.background);
  r.ratio = 1;
  r.text = r.background;
  for (const auto& [colour, n] : counts) {
    const double c = contrast(luminance(colour), back);
    if (c > r.ratio) {
      r.ratio = c;
      r.text = colour;
    }
  }
  return r;
}

std::string hex(std::uint32_t rgb) {
  char s[8];
  std::snprintf(s, sizeof s, "#%06x", rgb & 0xffffff);
  return s;
}

class SelectContrast : public WindowEndToEnd {
 protected:
  Capture capture(Window w) {
    Capture c;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy_, w, &attrs)) return c;
    XImage* image = XGetImage(dpy_, w, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (!image) return c;
    c.width = attrs.width;
    c.height = attrs.height;
    c.pixels.reserve(static_cast<std::size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        c.pixels.push_back(channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                           channel(p, image->blue_mask));
      }
    }
    XDestroyImage(image);
    return c;
  }
};

// Two drawn frames and a moment more: the theme's colour transitions (0.12 s) have ended.
constexpr const char* kSettled =
    "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 400))));"
    "return true";

// The open dialog's drop-down lists, each named by its label, with its box.
constexpr const char* kListBoxes =
    "const d = document.querySelector('[role=dialog]'); if (!d) return null;"
    "const lists = [...d.querySelectorAll('select')]; if (lists.length === 0) return null;"
    "return lists.map(s => { const r = s.getBoundingClientRect();"
    "  const name = s.getAttribute('aria-label') ?? s.closest('label')?.querySelector('.small-label')?.textContent ?? '?';"
    "  return [name, r.left, r.top, r.width, r.height].map(v => typeof v === 'number' ? Math.round(v) : v).join('|') })"
    ".join(';')";

TEST_F(SelectContrast, EveryDropDownListShowsItsChosenEntryReadablyInEachTheme) {
  auto app = start(HARNWICK_PROBE, user_env());
  ASSERT_TRUE(app);
  PageChannel page(*app);
  ASSERT_EQ(page.wait_for(kDashboardUp, "true"), "true");
  auto window = wait_for_window();
  ASSERT_TRUE(window);
  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(dpy_, *window, &attrs));
  // The page fills the window at one device pixel per CSS pixel: its boxes are window pixels.
  ASSERT_EQ(page.eval("return [innerWidth, innerHeight, devicePixelRatio].join(' ')"),
            "\"" + std::to_string(attrs.width) + " " + std::to_string(attrs.height) + " 1\"");

  // The FTM-400 read at 9600 Bd from a port that is not there: its dialog shows that speed.
  const std::string port = (home_.path() / "no-such-port").string();
  ASSERT_EQ(page.eval("const s = await window.__harnwick.invoke('save_ftm400', {port: '" + port +
                      "', baud: 9600}); return s.ftm400.baud"),
            "9600");
  ASSERT_EQ(page.wait_for("return document.body.innerText.includes('" + port + "')", "true"), "true");

  struct Dialog {
    const char* title;
    std::string open;
    std::string prepare;  // run once the dialog shows: which entries the lists hold
  };
  const std::vector<Dialog> dialogs = {
      // Read through OmniRig, so that the rig's list shows as well.
      {"Add radio", press("button", "Add radio"),
       "const s = document.querySelector('[role=dialog] select');"
       "if ([...s.options].some(o => o.value === 'omnirig')) { s.value = 'omnirig';"
       "  s.dispatchEvent(new Event('change', {bubbles: true})); s.dispatchEvent(new Event('input', {bubbles: true})) }"
       "return true"},
      {"FTM-400", "const b = document.querySelector('[aria-label=\"FTM-400 setup\"]'); b.click(); return true",
       "return document.querySelector('[role=dialog] select[aria-label=Speed]').value === '9600'"},
  };

  for (const char* theme : {"dark", "light", "neon"}) {
    SCOPED_TRACE(theme);
    ASSERT_EQ(page.eval(press("[aria-label=Theme] button", theme)), "true");
    ASSERT_EQ(page.wait_for("return document.documentElement.dataset.theme", quoted(theme)), quoted(theme));
    for (const auto& d : dialogs) {
      SCOPED_TRACE(d.title);
      ASSERT_EQ(page.eval(d.open), "true");
      ASSERT_EQ(page.wait_for("return document.querySelector('[role=dialog]')?.getAttribute('aria-label') ?? null",
                              quoted(d.title)),
                quoted(d.title));
      ASSERT_EQ(page.wait_for(d.prepare, "true"), "true");
      // The field that takes the focus first is a text field, never a list: no focus ring here.
      ASSERT_EQ(page.eval("document.activeElement?.blur(); return true"), "true");
      ASSERT_EQ(page.eval(kSettled), "true");
      const auto boxes = parse_boxes(page.wait_for_value(kListBoxes));
      ASSERT_FALSE(boxes.empty()) << "no drop-down list in the dialog";
      const Capture shot = capture(*window);
      ASSERT_EQ(shot.width, attrs.width) << "the window could not be read";
      for (const auto& b : boxes) {
        const Reading r = read_box(shot, b);
        EXPECT_GE(r.ratio, 4.5) << "\"" << b.name << "\": text " << hex(r.text) << " on " << hex(r.background)
                                << " reads at " << r.ratio << ":1 (box " << b.left << "," << b.top << " " << b.width
                                << "x" << b.height << ")";
      }
      ASSERT_EQ(page.eval(press("[role=dialog] button", "Cancel")), "true");
      ASSERT_EQ(page.wait_for("return document.querySelector('[role=dialog]') === null", "true"), "true");
    }
  }
  close_and_expect_exit(*app);
}

}  // namespace
}  // namespace harnwick
