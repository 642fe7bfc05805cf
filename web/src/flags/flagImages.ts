// 3:2 flag artwork by region code, turned into image sources that an <img> can show.
// The SVG text only ever becomes a percent-encoded data: address, never markup in the page.

import * as flagSvgs from "country-flag-icons/string/3x2";

const svgByCode = flagSvgs as unknown as Record<string, unknown>;
const sources = new Map<string, string | null>();

/** The flag's SVG text for a two-letter region code, or null when the set has none. */
export function flagSvg(code: string): string | null {
  if (!/^[A-Z]{2}$/.test(code)) return null;
  if (!Object.prototype.hasOwnProperty.call(svgByCode, code)) return null;
  const svg = svgByCode[code];
  return typeof svg === "string" && svg !== "" ? svg : null;
}

/**
 * The image source of a region's flag ("data:image/svg+xml;utf8," and the percent-encoded
 * SVG), or null when there is no image; made once per code and kept for the page's life.
 */
export function flagImageSource(code: string): string | null {
  if (!/^[A-Z]{2}$/.test(code)) return null;
  const known = sources.get(code);
  if (known !== undefined) return known;
  const svg = flagSvg(code);
  const source = svg === null ? null : "data:image/svg+xml;utf8," + encodeURIComponent(svg);
  sources.set(code, source);
  return source;
}
