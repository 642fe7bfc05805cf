// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_GRID, GRID_EVENT, GRID_KEY, gridToPosition, loadGrid, positionOf, saveGrid } from "./locator";
import { CX, CY, R, antisolarPoint, stationProjection } from "./StationMap";

describe("gridToPosition", () => {
  it.each([
    ["IO85", 55.5, -3],
    ["io85ab", 55.0625, -3.958333],
    ["  IO85  ", 55.5, -3],
    ["JJ00", 0.5, 1],
    ["AA00AA", -89.979167, -179.958333],
    ["RR99XX", 89.979167, 179.958333],
  ])("%j is the centre at %f, %f", (grid, lat, lon) => {
    const p = gridToPosition(grid)!;
    expect(p.lat).toBeCloseTo(lat, 5);
    expect(p.lon).toBeCloseTo(lon, 5);
  });

  it.each(["", "IO8", "IO85A", "SA00", "IO85AY", "IO85ABC", "I085", "XX99", "IO 85", "IO85\u0000", "ΙΟ85"])(
    "refuses %j",
    (grid) => {
      expect(gridToPosition(grid)).toBeNull();
    },
  );

  it("falls back to the default position for no locator", () => {
    expect(positionOf("nonsense")).toEqual(gridToPosition(DEFAULT_GRID));
  });
});

describe("stored locator", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it("loads a stored locator as stored, else the default", () => {
    expect(loadGrid()).toBe("IO85");
    localStorage.setItem(GRID_KEY, "jo01ab");
    expect(loadGrid()).toBe("jo01ab");
    localStorage.setItem(GRID_KEY, "XX99");
    expect(loadGrid()).toBe("IO85");
    expect(localStorage.getItem(GRID_KEY)).toBe("XX99");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("storage off");
    });
    expect(loadGrid()).toBe("IO85");
  });

  it("announces a saved locator, also when it cannot be stored", () => {
    const seen: unknown[] = [];
    const on = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener(GRID_EVENT, on);
    saveGrid("IO91");
    expect(localStorage.getItem(GRID_KEY)).toBe("IO91");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    saveGrid("JO01");
    window.removeEventListener(GRID_EVENT, on);
    expect(seen).toEqual(["IO91", "JO01"]);
    expect(localStorage.getItem(GRID_KEY)).toBe("IO91");
  });
});

describe("station map geometry", () => {
  it("puts the station at the centre, north up, east right, the antipode on the rim", () => {
    const p = stationProjection(0, 0);
    const at = (lon: number, lat: number) => p([lon, lat])!;
    expect(at(0, 0)[0]).toBeCloseTo(CX, 6);
    expect(at(0, 0)[1]).toBeCloseTo(CY, 6);
    // 90 degrees of arc is half the radius.
    expect(at(90, 0)[0]).toBeCloseTo(CX + R / 2, 6);
    expect(at(0, 45)[1]).toBeCloseTo(CY - R / 4, 6);
    // The antipode lies beyond the clip angle; a point 179.5 degrees away sits near the rim.
    const near = at(179.5, 0);
    expect(near[0]).toBeCloseTo(CX + (R * 179.5) / 180, 4);
  });

  it("centres on a station away from the origin", () => {
    const p = stationProjection(55.5, -3);
    const [x, y] = p([-3, 55.5])!;
    expect(x).toBeCloseTo(CX, 6);
    expect(y).toBeCloseTo(CY, 6);
    // Due north of the station is straight up.
    const [nx, ny] = p([-3, 65.5])!;
    expect(nx).toBeCloseTo(CX, 6);
    expect(ny).toBeLessThan(CY);
  });

  it.each([
    [{ lat: 23.4, lon: 10 }, [-170, -23.4]],
    [{ lat: -23.4, lon: -10 }, [170, 23.4]],
    [{ lat: 0, lon: 0 }, [180, -0]],
  ])("the antisolar point of %j is %j", (sun, point) => {
    expect(antisolarPoint(sun)).toEqual(point);
  });
});
