import { describe, expect, it } from "vitest";
import { compassPoint } from "./compass";

describe("compassPoint", () => {
  it.each([
    [0, "N"],
    [359, "N"],
    [22.4, "N"],
    [22.5, "NE"],
    [67.5, "E"],
    [112.5, "SE"],
    [157.5, "S"],
    [180, "S"],
    [202.5, "SW"],
    [225, "SW"],
    [247.5, "W"],
    [292, "W"],
    [292.5, "NW"],
    [337.4, "NW"],
    [337.5, "N"],
    [360, "N"],
    [-45, "NW"],
    [720 + 90, "E"],
  ])("%f reads %s", (bearing, point) => {
    expect(compassPoint(bearing)).toBe(point);
  });
});
