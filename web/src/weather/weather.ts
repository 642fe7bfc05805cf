// The current weather at the station from the Open-Meteo forecast service, asked by the page
// itself, and the page's reading of the WMO weather codes.

export interface WeatherReading {
  temp: number | null;
  feels: number | null;
  humidity: number | null;
  rain: number | null;
  code: number | null;
  wind: number | null;
  gust: number | null;
  dir: number | null;
  pressure: number | null;
  cloud: number | null;
  day: boolean;
  hi: number | null;
  lo: number | null;
  rainChance: number | null;
  /** When the reading was received, ms since 1970. */
  at: number;
}

export const DEMO_READING: WeatherReading = {
  temp: 8.4,
  feels: 5.9,
  humidity: 87,
  rain: 0.2,
  code: 61,
  wind: 14,
  gust: 27,
  dir: 225,
  pressure: 1004,
  cloud: 90,
  day: false,
  hi: 11.2,
  lo: 6.1,
  rainChance: 70,
  at: 0,
};

export const FORECAST_URL = "https://api.open-meteo.com/v1/forecast";
const CURRENT =
  "temperature_2m,apparent_temperature,relative_humidity_2m,precipitation,weather_code,cloud_cover,pressure_msl,wind_speed_10m,wind_direction_10m,wind_gusts_10m,is_day";
const DAILY = "temperature_2m_max,temperature_2m_min,precipitation_probability_max";

/** The forecast request for a place (parameters in a fixed order, commas as they are). */
export function forecastUrl(lat: number, lon: number): string {
  return (
    `${FORECAST_URL}?latitude=${lat.toFixed(3)}&longitude=${lon.toFixed(3)}` +
    `&current=${CURRENT}&daily=${DAILY}&wind_speed_unit=mph&timezone=auto&forecast_days=1`
  );
}

const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const obj = (v: unknown): Record<string, unknown> =>
  v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
const first = (v: unknown): number | null => (Array.isArray(v) ? num(v[0]) : null);

/** The reading in an answer; a value the answer lacks, or gives as null, is none. */
export function readingFrom(answer: unknown, at: number): WeatherReading {
  const c = obj(obj(answer).current);
  const d = obj(obj(answer).daily);
  return {
    temp: num(c.temperature_2m),
    feels: num(c.apparent_temperature),
    humidity: num(c.relative_humidity_2m),
    rain: num(c.precipitation),
    code: num(c.weather_code),
    wind: num(c.wind_speed_10m),
    gust: num(c.wind_gusts_10m),
    dir: num(c.wind_direction_10m),
    pressure: num(c.pressure_msl),
    cloud: num(c.cloud_cover),
    day: c.is_day === 1,
    hi: first(d.temperature_2m_max),
    lo: first(d.temperature_2m_min),
    rainChance: first(d.precipitation_probability_max),
    at,
  };
}

export type WeatherResult = { ok: true; reading: WeatherReading } | { ok: false; message: string };

function messageOf(e: unknown): string {
  if (e instanceof Error) return e.message;
  return typeof e === "string" ? e : "The weather service could not be reached.";
}

/** Asks the forecast service; a failure carries its message ("HTTP 503" for a refused answer). */
export async function fetchWeather(
  lat: number,
  lon: number,
  fetcher: typeof fetch = fetch,
  now: () => number = Date.now,
): Promise<WeatherResult> {
  try {
    const res = await fetcher(forecastUrl(lat, lon));
    if (!res.ok) return { ok: false, message: `HTTP ${res.status}` };
    const body: unknown = await res.json();
    return { ok: true, reading: readingFrom(body, now()) };
  } catch (e) {
    return { ok: false, message: messageOf(e) };
  }
}

export type WeatherIcon = "sun" | "sun-cloud" | "cloud" | "fog" | "drizzle" | "rain" | "snow" | "lightning" | "moon";

/** The text and icon of a WMO weather code; at night a clear or partly cloudy sky shows the moon. */
export function weatherKind(code: number | null, day = true): { text: string; icon: WeatherIcon } {
  let kind: { text: string; icon: WeatherIcon };
  const c = code ?? -1;
  if (c === 0) kind = { text: "Clear", icon: "sun" };
  else if (c === 1 || c === 2) kind = { text: "Partly cloudy", icon: "sun-cloud" };
  else if (c === 3) kind = { text: "Overcast", icon: "cloud" };
  else if (c === 45 || c === 48) kind = { text: "Fog", icon: "fog" };
  else if (c >= 51 && c <= 57) kind = { text: "Drizzle", icon: "drizzle" };
  else if ((c >= 61 && c <= 67) || (c >= 80 && c <= 82)) kind = { text: "Rain", icon: "rain" };
  else if ((c >= 71 && c <= 77) || c === 85 || c === 86) kind = { text: "Snow", icon: "snow" };
  else if (c >= 95) kind = { text: "Thunderstorm", icon: "lightning" };
  else kind = { text: "Cloudy", icon: "cloud" };
  if (!day && code !== null && code <= 2) kind = { ...kind, icon: "moon" };
  return kind;
}

export const STALE_MS = 1_800_000;
export const EVERY_MS = 600_000;

/** A reading is old outside demo mode once 30 minutes have passed since it arrived. */
export const isOld = (reading: WeatherReading, demo: boolean, now: number): boolean =>
  !demo && now - reading.at > STALE_MS;
