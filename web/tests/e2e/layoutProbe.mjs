// Measurements of the drawn page, run inside the browser (the function must stay
// self-contained: page.evaluate sends its source). Each list names what is wrong, so an
// empty list means the layout holds.

// `contrast`: a selector of the elements whose own text must read at 4.5:1 or better against what
// is painted behind it (null: none is checked); `readable` counts those checked.
export function probeLayout({ contrast }) {
  const W = window.innerWidth;
  const tol = 1.5;
  const describe = (el) => {
    const text = (el.textContent ?? "").trim().replace(/\s+/g, " ").slice(0, 40);
    const cls = typeof el.className === "string" ? el.className.split(/\s+/).slice(0, 3).join(".") : "";
    return `${el.tagName.toLowerCase()}${cls ? "." + cls : ""} "${text}"`;
  };
  const shown = (el) => {
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== "hidden";
  };

  // Nothing scrolls sideways and no text runs out of its box.
  const sideways = [];
  const root = document.scrollingElement ?? document.documentElement;
  if (root.scrollWidth > W + tol) sideways.push(`document ${root.scrollWidth} > ${W}`);
  const boxes = [
    ...document.querySelectorAll("main, .topbar, .statusbar, .card, [role=alert]"),
  ];
  for (const el of boxes) {
    if (el.scrollWidth > el.clientWidth + tol) sideways.push(`${describe(el)}: ${el.scrollWidth} > ${el.clientWidth}`);
  }
  // Nothing inside a tile scrolls sideways either (a table in a scrolling box, say).
  for (const el of document.querySelectorAll("[data-tile] *")) {
    if (el.scrollWidth <= el.clientWidth + tol || !/auto|scroll/.test(getComputedStyle(el).overflowX)) continue;
    sideways.push(`${describe(el)} in ${el.closest("[data-tile]").dataset.tile}: ${el.scrollWidth} > ${el.clientWidth}`);
  }
  for (const el of document.querySelectorAll("body *")) {
    const r = el.getBoundingClientRect();
    if (r.width > 0 && r.right > W + tol && !el.closest("[data-tile].tile-lifted")) {
      sideways.push(`${describe(el)} ends at ${Math.round(r.right)} px`);
      break;
    }
  }

  // The top bar: every item whole, inside the window, and clear of every other item.
  const bar = document.querySelector(".topbar");
  const barBox = bar.getBoundingClientRect();
  const candidates = [
    ...bar.querySelectorAll(
      ".logo, .app-name, .app-name + span, button, .pill, [data-testid=compact-utc], [data-testid=centre-group] [title]",
    ),
  ].filter(shown);
  const items = candidates.filter((el) => !candidates.some((o) => o !== el && el.contains(o)));
  // Where an item draws: its box, and its text where that reaches past a box that does not clip
  // it (a clock's digits wider than the box kept for them spill out of it).
  const extent = (el) => {
    const box = el.getBoundingClientRect();
    if (getComputedStyle(el).overflowX !== "visible") return box;
    const range = document.createRange();
    range.selectNodeContents(el);
    const text = range.getBoundingClientRect();
    if (text.width === 0 || text.height === 0) return box;
    const left = Math.min(box.left, text.left);
    const right = Math.max(box.right, text.right);
    const top = Math.min(box.top, text.top);
    const bottom = Math.max(box.bottom, text.bottom);
    return { left, right, top, bottom };
  };
  const topBar = [];
  for (const el of items) {
    const r = extent(el);
    if (r.left < -tol || r.right > W + tol || r.top < barBox.top - tol || r.bottom > barBox.bottom + tol) {
      topBar.push(`${describe(el)} leaves the bar (${Math.round(r.left)}..${Math.round(r.right)})`);
    }
    // A text cut with an ellipsis carries its whole text in a tooltip; anything else is whole.
    const cut = el.scrollWidth > el.clientWidth + tol || el.scrollHeight > el.clientHeight + tol;
    const inner = [...el.querySelectorAll("*")].some(
      (c) => c.scrollWidth > c.clientWidth + tol && getComputedStyle(c).textOverflow !== "ellipsis",
    );
    const tip = el.getAttribute("title") ?? el.closest("[title]")?.getAttribute("title") ?? "";
    if ((cut || inner) && !(getComputedStyle(el).textOverflow === "ellipsis" && tip !== "")) {
      topBar.push(`${describe(el)} is cut (${el.scrollWidth}x${el.scrollHeight} in ${el.clientWidth}x${el.clientHeight})`);
    }
  }
  for (let i = 0; i < items.length; i++) {
    for (let j = i + 1; j < items.length; j++) {
      const a = extent(items[i]);
      const b = extent(items[j]);
      const dx = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const dy = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (dx > 0.5 && dy > 0.5) topBar.push(`${describe(items[i])} overlaps ${describe(items[j])}`);
    }
  }

  // The centre group gives way local clock first, then callsign; the UTC time always shows,
  // in the group or as the bar's compact clock.
  const visible = (sel) => [...bar.querySelectorAll(sel)].filter(shown).length;
  const utcShown = visible("[data-testid=centre-group] [title=UTC]") + visible("[data-testid=compact-utc]");
  if (utcShown !== 1) topBar.push(`${utcShown} UTC clocks shown`);
  if (visible("[data-testid=centre-group] [title^='Local time']") > 0 && visible("[data-testid=centre-group] button") === 0) {
    topBar.push("the local clock shows without the callsign");
  }

  // Card headers: a name is cut only once its chip has given way down to its least width, and
  // a chip shown has room for its first four letters and an ellipsis (measured in a copy: the
  // engine may give the letters it cut no width).
  const headers = [];
  for (const chip of document.querySelectorAll(".card-chip")) {
    const text = chip.querySelector(".truncate") ?? chip;
    if (!shown(chip) || text.scrollWidth <= text.clientWidth) continue;
    const least = document.createElement("span");
    least.textContent = Array.from(text.textContent).slice(0, 4).join("") + "\u2026";
    least.style.cssText = "position:absolute;visibility:hidden;white-space:pre";
    text.appendChild(least);
    const need = least.getBoundingClientRect().width;
    least.remove();
    if (text.clientWidth + 0.5 < need) headers.push(`the chip ${text.textContent} has ${text.clientWidth} px for ${Math.ceil(need)}`);
  }
  for (const name of document.querySelectorAll(".card-name")) {
    const text = name.querySelector(".truncate") ?? name;
    const chip = name.parentElement.querySelector(".card-chip");
    if (!chip) continue;
    // The text's own width against its box: a fraction of a pixel short already shows an ellipsis.
    const range = document.createRange();
    range.selectNodeContents(text);
    if (range.getBoundingClientRect().width <= text.getBoundingClientRect().width + 0.01) continue;
    const least = parseFloat(getComputedStyle(chip).minWidth);
    const w = chip.getBoundingClientRect().width;
    if (w > least + 1) headers.push(`${name.textContent} cut beside a chip of ${Math.round(w)} px`);
  }

  // Recent-call callsigns: shown whole.
  const callsigns = [...document.querySelectorAll("[data-testid=recent-callsign]")];
  const clipped = callsigns
    .filter((el) => el.scrollWidth > el.clientWidth + 0.5 || el.clientWidth === 0)
    .map((el) => `${el.textContent} (${el.scrollWidth} px in ${el.clientWidth})`);

  // Contrast of every drawn text against what is painted behind it.
  const low = [];
  let readable = 0;
  if (contrast) {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    const rgba = (css) => {
      ctx.clearRect(0, 0, 1, 1);
      ctx.fillStyle = "rgb(0 0 0 / 0)";
      ctx.fillStyle = css;
      ctx.fillRect(0, 0, 1, 1);
      const d = ctx.getImageData(0, 0, 1, 1).data;
      return [d[0], d[1], d[2], d[3] / 255];
    };
    const over = (top, under) => [0, 1, 2].map((k) => top[k] * top[3] + under[k] * (1 - top[3]));
    const lum = (c) => {
      const [r, g, b] = c.map((v) => {
        const s = v / 255;
        return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const ratio = (a, b) => {
      const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    };
    const COLOUR = /(?:rgba?|hsla?|oklab|oklch|lab|lch|color)\([^()]*\)|#[0-9a-f]{3,8}\b|\btransparent\b/gi;
    // Every colour that may be painted behind an element: each gradient stop counts.
    const backdrops = new Map();
    const behind = (el) => {
      if (!el) return [[255, 255, 255]];
      if (backdrops.has(el)) return backdrops.get(el);
      let under = behind(el.parentElement);
      const st = getComputedStyle(el);
      const stops = (st.backgroundImage.match(COLOUR) ?? []).map(rgba);
      if (stops.length > 0) under = under.flatMap((u) => stops.map((s) => over(s, u)));
      const fill = rgba(st.backgroundColor);
      if (fill[3] > 0) under = under.map((u) => over(fill, u));
      backdrops.set(el, under);
      return under;
    };
    for (const el of document.querySelectorAll(contrast)) {
      const own = [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== "");
      // Text hidden from assistive technology is decoration (the logo's letter is a logotype).
      if (!own || !shown(el) || el.closest("[aria-hidden=true]")) continue;
      readable++;
      let alpha = 1;
      for (let a = el; a; a = a.parentElement) alpha *= Number(getComputedStyle(a).opacity);
      const ink = rgba(getComputedStyle(el).color);
      ink[3] *= alpha;
      let worst = Infinity;
      for (const back of behind(el)) worst = Math.min(worst, ratio(over(ink, back), back));
      if (worst < 4.5) low.push(`${describe(el)} ${worst.toFixed(2)}:1`);
    }
  }

  return { sideways, topBar, headers, callsigns: callsigns.length, clipped, low, readable };
}

// The drawn texts inside `within` (a selector; the whole page by default), each list naming what
// is wrong:
// - cut: a text that runs past the edge of a box that clips it, other than with an ellipsis the
//   box draws itself (the text is inline content of that box) and a tooltip holding it whole;
// - broken: a name with a hyphen or a dot (FTM-400, pi-star.local) split over two lines;
// - wrapped: a short value with a figure in it (a time, "14 mph SW") drawn on more than one line.
// Long texts from the back end that can only be wrapped (names over 40 characters) are not names.
export function probeTexts({ within = "body" } = {}) {
  const tol = 1.5;
  const cut = [];
  const broken = [];
  const wrapped = [];
  let texts = 0;
  const root = document.querySelector(within);
  if (!root) return { cut, broken, wrapped, texts };
  const describe = (el, text) => {
    const cls = typeof el.className === "string" ? el.className.split(/\s+/).slice(0, 3).join(".") : "";
    return `${el.tagName.toLowerCase()}${cls ? "." + cls : ""} "${text.trim().replace(/\s+/g, " ").slice(0, 40)}"`;
  };
  const shownRects = (range) => [...range.getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5);
  // How many lines the rectangles of one text stand on.
  const lineCount = (rects) => {
    const mids = rects.map((r) => [(r.top + r.bottom) / 2, r.height]).sort((a, b) => a[0] - b[0]);
    let lines = 0;
    let last = -Infinity;
    for (const [mid, h] of mids) {
      if (mid - last > h / 2) lines++;
      last = mid;
    }
    return lines;
  };
  // Words joined by hyphens or dots: FTM-400, pi-star.local, 192.168.1.50.
  const NAME = /[\p{L}\p{N}_]+(?:[-.][\p{L}\p{N}_]+)+/gu;

  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.textContent;
    const el = node.parentElement;
    if (!el || text.trim() === "" || el.closest("[aria-hidden=true], svg, option, datalist, script, style")) continue;
    if (getComputedStyle(el).visibility === "hidden") continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const rects = shownRects(range);
    if (rects.length === 0) continue;
    texts++;

    // The nearest box that clips it sideways; a box that scrolls shows all of it.
    let clip = el;
    while (clip && clip !== document.body) {
      const ox = getComputedStyle(clip).overflowX;
      if (ox !== "visible") break;
      clip = clip.parentElement;
    }
    const clips = clip && clip !== document.body && /hidden|clip/.test(getComputedStyle(clip).overflowX);
    if (clips) {
      const box = clip.getBoundingClientRect();
      const left = box.left + clip.clientLeft;
      const right = left + clip.clientWidth;
      const past = rects.some((r) => r.right > right + tol || r.left < left - tol);
      if (past) {
        let inline = true;
        for (let e = el; e !== clip; e = e.parentElement) inline &&= getComputedStyle(e).display === "inline";
        const ellipsis = inline && getComputedStyle(clip).textOverflow === "ellipsis";
        const tip = clip.closest("[title]")?.getAttribute("title") ?? "";
        if (!ellipsis || tip.trim() === "") {
          cut.push(`${describe(el, text)} cut by ${describe(clip, "")}${ellipsis ? " without a tooltip" : " mid-letter"}`);
        }
      }
    }

    let nameBroken = false;
    for (const m of text.matchAll(NAME)) {
      if (m[0].length > 40) continue;
      const part = document.createRange();
      part.setStart(node, m.index);
      part.setEnd(node, m.index + m[0].length);
      const lines = lineCount(shownRects(part));
      if (lines > 1) {
        broken.push(`${describe(el, text)}: "${m[0]}" on ${lines} lines`);
        nameBroken = true;
      }
    }

    const value = text.trim();
    if (!nameBroken && value.length <= 16 && /\d/.test(value) && lineCount(rects) > 1) {
      wrapped.push(`${describe(el, text)} on ${lineCount(rects)} lines`);
    }
  }
  return { cut, broken, wrapped, texts };
}
