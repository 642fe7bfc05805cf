import { describe, expect, it } from "vitest";
import { flagImageSource, flagSvg } from "./flagImages";
import { regionName } from "./regionName";
import { flagStyle } from "./CallsignFlag";

describe("flag image sources", () => {
  it("makes a percent-encoded SVG data address once per code", () => {
    const gb = flagImageSource("GB");
    expect(gb).not.toBeNull();
    expect(gb!.startsWith("data:image/svg+xml;utf8,")).toBe(true);
    const body = gb!.slice("data:image/svg+xml;utf8,".length);
    expect(body).not.toMatch(/[<>"#\s]/); // nothing that could end the attribute or the address
    expect(decodeURIComponent(body)).toBe(flagSvg("GB"));
    expect(flagImageSource("GB")).toBe(gb); // the same string, kept
  });

  it("has 3:2 artwork", () => {
    const svg = flagSvg("FR")!;
    const [, , w, h] = /viewBox="([\d.]+) ([\d.]+) ([\d.]+) ([\d.]+)"/.exec(svg)!.slice(1).map(Number);
    expect(w / h).toBeCloseTo(1.5, 1);
  });

  it.each(["ZZ", "gb", "GBR", "", "__proto__", "toString", "GB-ENG"])("has no image for %j", (code) => {
    expect(flagImageSource(code)).toBeNull();
  });
});

describe("regionName", () => {
  it("gives English region names, or the code when the service cannot name it", () => {
    expect(regionName("GB")).toBe("United Kingdom");
    expect(regionName("BE")).toBe("Belgium");
    expect(regionName("not a code")).toBe("not a code");
  });
});

describe("flagStyle", () => {
  it("draws a small inline flag by default", () => {
    expect(flagStyle()).toMatchObject({ width: "19px", height: "13px", flexShrink: 0, borderRadius: "2px", objectFit: "cover" });
  });

  it("takes the look overrides", () => {
    const style = flagStyle({ width: 99, height: 66, radius: "0.375rem", opacity: 0.4, grayscale: true, shadow: "0 0 2px red" });
    expect(style).toMatchObject({ width: "99px", height: "66px", borderRadius: "0.375rem", opacity: 0.4, filter: "grayscale(1)", boxShadow: "0 0 2px red" });
  });
});
