// Where the sun stands overhead, when it rises and sets at the station, and what the UTC day
// bar shows. Everything is computed from the computer's clock; angles in degrees.

const RAD = Math.PI / 180;
const DAY_MS = 86_400_000;
const sind = (x: number) => Math.sin(x * RAD);
const cosd = (x: number) => Math.cos(x * RAD);
const tand = (x: number) => Math.tan(x * RAD);
const asind = (x: number) => Math.asin(x) / RAD;
const acosd = (x: number) => Math.acos(x) / RAD;
const atand = (x: number) => Math.atan(x) / RAD;
const mod = (x: number, m: number) => ((x % m) + m) % m;

export interface SubSolarPoint {
  lat: number;
  /** In [-180, 180). */
  lon: number;
}

/** 00:00 UTC of the instant's UTC date, in ms. */
export function utcMidnight(ms: number): number {
  return Math.floor(ms / DAY_MS) * DAY_MS;
}

/** The day of the year of the instant's UTC date (1 January is 1). */
export function dayOfYear(ms: number): number {
  const year = new Date(ms).getUTCFullYear();
  return Math.floor((utcMidnight(ms) - Date.UTC(year, 0, 1)) / DAY_MS) + 1;
}

/**
 * The point where the sun is at the zenith. The equation of time uses sin 2λ, which agrees
 * with the NOAA figures to about half a minute (a quarter degree of longitude at most).
 */
export function subSolarPoint(ms: number): SubSolarPoint {
  const date = new Date(ms);
  const d = (ms - Date.UTC(date.getUTCFullYear() - 1, 11, 31)) / DAY_MS;
  const g = 357.5291 + 0.98560028 * d;
  const lambda = 280.46 + 0.9856474 * d + 1.915 * sind(g) + 0.02 * sind(2 * g);
  const lat = asind(sind(23.439) * sind(lambda));
  const e = -7.655 * sind(g) + 9.873 * sind(2 * lambda);
  const hours = date.getUTCHours() + date.getUTCMinutes() / 60 + date.getUTCSeconds() / 3600;
  const lon = -(hours - 12) * 15 - e / 4;
  return { lat, lon: mod(lon + 180, 360) - 180 };
}

/** Sunrise or sunset on the instant's UTC date at the place, or null when there is none. */
export function sunEventTime(ms: number, lat: number, lon: number, rising: boolean): number | null {
  const n = dayOfYear(ms);
  const lngHour = lon / 15;
  const t = n + ((rising ? 6 : 18) - lngHour) / 24;
  const m = 0.9856 * t - 3.289;
  const l = mod(m + 1.916 * sind(m) + 0.02 * sind(2 * m) + 282.634 + 360, 360);
  let ra = mod(atand(0.91764 * tand(l)) + 360, 360);
  ra = ra + 90 * Math.floor(l / 90) - 90 * Math.floor(ra / 90);
  ra /= 15;
  const sinDec = 0.39782 * sind(l);
  const cosDec = cosd(asind(sinDec));
  const cosH = (cosd(90.833) - sinDec * sind(lat)) / (cosDec * cosd(lat));
  if (!(cosH <= 1 && cosH >= -1)) return null;
  const h = (rising ? 360 - acosd(cosH) : acosd(cosH)) / 15;
  const ut = mod(h + ra - 0.06571 * t - 6.622 - lngHour, 24);
  return utcMidnight(ms) + ut * 3_600_000;
}

/** Day (true) or night (false) at the station, or null without both sun events. */
export function isDaytime(now: number, rise: number | null, set: number | null): boolean | null {
  if (rise === null || set === null) return null;
  return rise < set ? rise <= now && now < set : now >= rise || now < set;
}

/** A sun event's place on the UTC day bar, in percent (whole minutes). */
export function barPlace(ms: number): number {
  const d = new Date(ms);
  return ((d.getUTCHours() * 60 + d.getUTCMinutes()) / 1440) * 100;
}

/** The "now" marker's place on the UTC day bar, in percent. */
export const nowPlace = (ms: number): number => ((ms - utcMidnight(ms)) / DAY_MS) * 100;

/** The daylight pieces on the bar as [from, to] percent pairs; none without both events. */
export function daylightPieces(rise: number | null, set: number | null): Array<[number, number]> {
  if (rise === null || set === null) return [];
  const r = barPlace(rise);
  const s = barPlace(set);
  return r < s ? [[r, s]] : [[0, s], [r, 100]];
}
