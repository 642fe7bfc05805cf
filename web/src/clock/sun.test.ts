import { describe, expect, it } from "vitest";
import { noaaSubSolar, noaaSunEvent } from "./solarReference";
import { gridToPosition } from "./locator";
import { barPlace, dayOfYear, daylightPieces, isDaytime, nowPlace, subSolarPoint, sunEventTime } from "./sun";

const utc = (iso: string) => Date.parse(iso + "Z");
/** HH:MM:SS UTC, to the nearest second. */
const hms = (ms: number | null) => (ms === null ? null : new Date(Math.round(ms / 1000) * 1000).toISOString().slice(11, 19));
/** Difference of two times of day in minutes, across midnight. */
const dayDiff = (a: number, b: number) => ((((a - b) % 1440) + 1440 + 720) % 1440) - 720;
const centre = (grid: string) => gridToPosition(grid)!;

describe("sub-solar point", () => {
  it("agrees with NOAA's equations through the year to about a quarter degree", () => {
    // Every 5 days and 7 hours over 2025 and into 2026, both solstices and equinoxes included.
    let worstLon = 0;
    let worstLat = 0;
    for (let ms = utc("2025-01-01T00:00:00"); ms < utc("2026-03-01T00:00:00"); ms += 5 * 86_400_000 + 7 * 3_600_000) {
      const p = subSolarPoint(ms);
      const ref = noaaSubSolar(ms);
      worstLon = Math.max(worstLon, Math.abs(((p.lon - ref.lon + 540) % 360) - 180));
      worstLat = Math.max(worstLat, Math.abs(p.lat - ref.lat));
    }
    // Half a minute of the equation of time is 0.125 degrees of longitude; the simple
    // ecliptic longitude keeps the latitude within a third of a degree.
    expect(worstLon).toBeLessThan(0.15);
    expect(worstLat).toBeLessThan(0.35);
  });

  it.each([
    // Noon UTC where the equation of time is at its published extremes, about -14.2 min on
    // 11 February and +16.4 min on 3 November: the sun stands 3.55 degrees east and 4.1
    // degrees west of Greenwich.
    ["2025-02-11T12:00:00", 3.55],
    ["2025-11-03T12:00:00", -4.1],
    // Around the solstices the equation of time is small (-1.7 min, +1.6 min).
    ["2025-06-21T12:00:00", 0.43],
    ["2025-12-21T00:00:00", 179.6],
  ])("at %s stands near longitude %f", (iso, lon) => {
    const p = subSolarPoint(utc(iso));
    expect(Math.abs(((p.lon - lon + 540) % 360) - 180)).toBeLessThan(0.2);
  });

  it("stands over the tropics at the solstices", () => {
    expect(subSolarPoint(utc("2025-06-21T12:00:00")).lat).toBeCloseTo(23.436, 2);
    expect(subSolarPoint(utc("2025-12-21T00:00:00")).lat).toBeCloseTo(-23.439, 2);
  });

  it("keeps the longitude in [-180, 180)", () => {
    for (let h = 0; h < 24; h++) {
      const { lon } = subSolarPoint(utc(`2025-03-20T${String(h).padStart(2, "0")}:00:00`));
      expect(lon).toBeGreaterThanOrEqual(-180);
      expect(lon).toBeLessThan(180);
    }
  });
});

describe("sunrise and sunset", () => {
  it.each([
    ["IO85", "2025-06-21", "03:28:46", "20:58:35"],
    ["IO85", "2025-12-21", "08:38:09", "15:41:48"],
    ["JR00", "2025-03-20", "05:50:04", "18:21:56"],
  ])("at the centre of %s on %s: %s and %s UTC", (grid, day, rise, set) => {
    const { lat, lon } = centre(grid);
    const at = utc(`${day}T12:00:00`);
    expect(hms(sunEventTime(at, lat, lon, true))).toBe(rise);
    expect(hms(sunEventTime(at, lat, lon, false))).toBe(set);
  });

  it("gives none in the polar day and the polar night", () => {
    const { lat, lon } = centre("JR00");
    for (const day of ["2025-06-21", "2025-12-21"]) {
      expect(sunEventTime(utc(`${day}T12:00:00`), lat, lon, true)).toBeNull();
      expect(sunEventTime(utc(`${day}T12:00:00`), lat, lon, false)).toBeNull();
    }
    // And far south: polar night in June, polar day in December.
    expect(sunEventTime(utc("2025-06-21T12:00:00"), -80, 0, true)).toBeNull();
    expect(sunEventTime(utc("2025-12-21T12:00:00"), -80, 0, false)).toBeNull();
  });

  it("keeps both events within the instant's UTC date, sunset before sunrise far west", () => {
    const { lat, lon } = centre("FN31");
    const at = utc("2025-06-21T05:00:00");
    const rise = sunEventTime(at, lat, lon, true)!;
    const set = sunEventTime(at, lat, lon, false)!;
    expect(hms(rise)!.slice(0, 5)).toBe("09:18");
    expect(hms(set)!.slice(0, 5)).toBe("00:29");
    expect(new Date(set).toISOString().slice(0, 10)).toBe("2025-06-21");
  });

  it.each([
    // Both hemispheres, east and west, summer and winter.
    ["London", 51.5, -0.13, "2025-06-21"],
    ["London", 51.5, -0.13, "2025-12-21"],
    ["Sydney", -33.87, 151.21, "2025-06-21"],
    ["Sydney", -33.87, 151.21, "2025-12-21"],
    ["Quito", -0.18, -78.47, "2025-09-23"],
    ["Anchorage", 61.22, -149.9, "2025-03-01"],
    ["Cape Town", -33.92, 18.42, "2025-10-15"],
  ])("%s on %s agrees with NOAA's equations within 3 minutes", (_name, lat, lon, day) => {
    const at = utc(`${day}T12:00:00`);
    for (const rising of [true, false]) {
      const got = sunEventTime(at, lat, lon, rising)!;
      const minutes = (got - utc(`${day}T00:00:00`)) / 60_000;
      // NOAA's event of the solar day whose noon falls nearest this UTC date.
      const noon = utc(`${day}T12:00:00`) - (lon / 15) * 3_600_000;
      const ref = noaaSunEvent(noon, lat, lon, rising)!;
      expect(Math.abs(dayDiff(minutes, ref))).toBeLessThan(3);
    }
  });
});

describe("day or night and the UTC day bar", () => {
  it("reads day between sunrise and sunset, also when sunset comes first in the UTC date", () => {
    const { lat, lon } = centre("FN31");
    const state = (iso: string) => {
      const now = utc(iso);
      return isDaytime(now, sunEventTime(now, lat, lon, true), sunEventTime(now, lat, lon, false));
    };
    expect(state("2025-06-21T05:00:00")).toBe(false);
    expect(state("2025-06-21T12:00:00")).toBe(true);
    expect(state("2025-06-21T00:10:00")).toBe(true);
    expect(isDaytime(0, null, 5)).toBeNull();
    const io85 = centre("IO85");
    const noon = utc("2025-06-21T12:00:00");
    expect(isDaytime(noon, sunEventTime(noon, io85.lat, io85.lon, true), sunEventTime(noon, io85.lat, io85.lon, false))).toBe(true);
  });

  it("puts the daylight in two pieces when sunset sits left of sunrise", () => {
    const { lat, lon } = centre("FN31");
    const at = utc("2025-06-21T12:00:00");
    const pieces = daylightPieces(sunEventTime(at, lat, lon, true), sunEventTime(at, lat, lon, false));
    expect(pieces).toHaveLength(2);
    expect(pieces[0][0]).toBe(0);
    expect(pieces[0][1]).toBeCloseTo(2.01, 2);
    expect(pieces[1][0]).toBeCloseTo(38.75, 2);
    expect(pieces[1][1]).toBe(100);
    expect(daylightPieces(null, at)).toEqual([]);
    expect(daylightPieces(utc("2025-06-21T03:00:00"), utc("2025-06-21T21:00:00"))).toEqual([[12.5, 87.5]]);
  });

  it("places events by whole minutes and now to the millisecond", () => {
    expect(barPlace(utc("2025-01-01T06:00:59"))).toBe(25);
    expect(nowPlace(utc("2025-01-01T18:00:00"))).toBe(75);
    expect(nowPlace(utc("2025-01-01T00:00:00"))).toBe(0);
  });

  it.each([
    ["2025-01-01T00:00:00", 1],
    ["2025-01-01T23:59:59", 1],
    ["2024-12-31T12:00:00", 366],
    ["2025-12-31T12:00:00", 365],
    ["2024-03-01T00:00:00", 61],
  ])("day of the year at %s is %i", (iso, n) => {
    expect(dayOfYear(utc(iso))).toBe(n);
  });
});
