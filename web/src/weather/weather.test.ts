import { describe, expect, it } from "vitest";
import { gridToPosition } from "../clock/locator";
import { DEMO_READING, fetchWeather, forecastUrl, isOld, readingFrom, weatherKind } from "./weather";

/** An answer in the shape the forecast service gives. */
const answer = {
  latitude: 55.5,
  longitude: -3,
  current: {
    time: "2026-06-01T12:00",
    temperature_2m: 14.3,
    apparent_temperature: 12.9,
    relative_humidity_2m: 71,
    precipitation: 0,
    weather_code: 2,
    cloud_cover: 40,
    pressure_msl: 1017.4,
    wind_speed_10m: 9.8,
    wind_direction_10m: 250,
    wind_gusts_10m: 21.5,
    is_day: 1,
  },
  daily: {
    time: ["2026-06-01"],
    temperature_2m_max: [16.1],
    temperature_2m_min: [8.2],
    precipitation_probability_max: [15],
  },
};

const response = (status: number, body: string) => new Response(body, { status });

describe("the forecast request", () => {
  it("asks for the centre of IO85 with the parameters in order", () => {
    const { lat, lon } = gridToPosition("IO85")!;
    const url = new URL(forecastUrl(lat, lon));
    expect(url.protocol).toBe("https:");
    expect(url.pathname).toBe("/v1/forecast");
    expect([...url.searchParams.keys()]).toEqual([
      "latitude",
      "longitude",
      "current",
      "daily",
      "wind_speed_unit",
      "timezone",
      "forecast_days",
    ]);
    expect(forecastUrl(lat, lon)).toContain(
      "?latitude=55.500&longitude=-3.000&current=temperature_2m,apparent_temperature,relative_humidity_2m,precipitation," +
        "weather_code,cloud_cover,pressure_msl,wind_speed_10m,wind_direction_10m,wind_gusts_10m,is_day" +
        "&daily=temperature_2m_max,temperature_2m_min,precipitation_probability_max&wind_speed_unit=mph&timezone=auto&forecast_days=1",
    );
  });
});

describe("fetchWeather", () => {
  it("reads the answer into a reading stamped when it was read", async () => {
    const urls: string[] = [];
    const result = await fetchWeather(
      1,
      2,
      async (u) => {
        urls.push(String(u));
        return response(200, JSON.stringify(answer));
      },
      () => 1234,
    );
    expect(urls).toEqual([forecastUrl(1, 2)]);
    expect(result).toEqual({
      ok: true,
      reading: {
        temp: 14.3, feels: 12.9, humidity: 71, rain: 0, code: 2, wind: 9.8, gust: 21.5, dir: 250, pressure: 1017.4,
        cloud: 40, day: true, hi: 16.1, lo: 8.2, rainChance: 15, at: 1234,
      },
    });
  });

  it.each<[string, () => Promise<Response>, string]>([
    ["a refused answer", async () => response(503, "busy"), "HTTP 503"],
    ["a server error", async () => response(500, "{}"), "HTTP 500"],
    ["no connection", async () => Promise.reject(new TypeError("Failed to fetch")), "Failed to fetch"],
    ["an answer that is not JSON", async () => response(200, "<html>"), ""],
  ])("fails on %s", async (_what, fetcher, message) => {
    const result = await fetchWeather(0, 0, fetcher);
    expect(result.ok).toBe(false);
    if (!result.ok) {
      expect(result.message.length).toBeGreaterThan(0);
      if (message) expect(result.message).toBe(message);
    }
  });

  it("takes missing, null or odd values as none without failing", () => {
    const r = readingFrom({ current: { temperature_2m: null, is_day: true, weather_code: "3" }, daily: { precipitation_probability_max: [] } }, 5);
    expect(r).toMatchObject({ temp: null, code: null, day: false, hi: null, rainChance: null, at: 5 });
    expect(readingFrom(null, 1)).toMatchObject({ temp: null, humidity: null, lo: null });
    expect(readingFrom({ daily: { precipitation_probability_max: [null] } }, 1).rainChance).toBeNull();
  });
});

describe("weatherKind", () => {
  it.each<[number | null, boolean, string, string]>([
    [0, true, "Clear", "sun"],
    [0, false, "Clear", "moon"],
    [1, true, "Partly cloudy", "sun-cloud"],
    [2, false, "Partly cloudy", "moon"],
    [3, false, "Overcast", "cloud"],
    [45, true, "Fog", "fog"],
    [48, true, "Fog", "fog"],
    [50, true, "Cloudy", "cloud"],
    [51, true, "Drizzle", "drizzle"],
    [57, true, "Drizzle", "drizzle"],
    [61, false, "Rain", "rain"],
    [67, true, "Rain", "rain"],
    [80, true, "Rain", "rain"],
    [82, true, "Rain", "rain"],
    [83, true, "Cloudy", "cloud"],
    [71, true, "Snow", "snow"],
    [77, true, "Snow", "snow"],
    [85, true, "Snow", "snow"],
    [86, true, "Snow", "snow"],
    [95, true, "Thunderstorm", "lightning"],
    [96, true, "Thunderstorm", "lightning"],
    [99, false, "Thunderstorm", "lightning"],
    [null, false, "Cloudy", "cloud"],
  ])("code %j (day %s) reads %s with %s", (code, day, text, icon) => {
    expect(weatherKind(code, day)).toEqual({ text, icon });
  });
});

describe("staleness", () => {
  it("calls a reading old after 30 minutes, never in demo mode", () => {
    const r = { ...DEMO_READING, at: 1_000_000 };
    expect(isOld(r, false, 1_000_000 + 1_800_000)).toBe(false);
    expect(isOld(r, false, 1_000_000 + 1_800_001)).toBe(true);
    expect(isOld(DEMO_READING, true, 1e13)).toBe(false);
  });
});
