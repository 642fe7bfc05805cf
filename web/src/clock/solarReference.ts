// An independent reference for the tests: NOAA's solar calculator equations (the general
// solar position of its spreadsheet), used to check the page's sun figures.

const RAD = Math.PI / 180;
const sin = (d: number) => Math.sin(d * RAD);
const cos = (d: number) => Math.cos(d * RAD);
const tan = (d: number) => Math.tan(d * RAD);

/** Declination (degrees) and equation of time (minutes) at an instant. */
export function noaaSun(ms: number): { decl: number; eqTime: number } {
  const jd = ms / 86_400_000 + 2440587.5;
  const t = (jd - 2451545) / 36525;
  const l0 = (((280.46646 + t * (36000.76983 + t * 0.0003032)) % 360) + 360) % 360;
  const m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
  const e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
  const c = sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) + sin(2 * m) * (0.019993 - 0.000101 * t) + sin(3 * m) * 0.000289;
  const omega = 125.04 - 1934.136 * t;
  const lambda = l0 + c - 0.00569 - 0.00478 * sin(omega);
  const eps0 = 23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60;
  const eps = eps0 + 0.00256 * cos(omega);
  const decl = Math.asin(sin(eps) * sin(lambda)) / RAD;
  const y = tan(eps / 2) ** 2;
  const eq =
    y * sin(2 * l0) - 2 * e * sin(m) + 4 * e * y * sin(m) * cos(2 * l0) - 0.5 * y * y * sin(4 * l0) - 1.25 * e * e * sin(2 * m);
  return { decl, eqTime: (4 * eq) / RAD };
}

/** The sub-solar longitude and latitude by NOAA's equations. */
export function noaaSubSolar(ms: number): { lat: number; lon: number } {
  const { decl, eqTime } = noaaSun(ms);
  const minutes = (ms % 86_400_000) / 60_000;
  const lon = (720 - minutes - eqTime) / 4;
  return { lat: decl, lon: ((((lon + 180) % 360) + 360) % 360) - 180 };
}

/**
 * Sunrise or sunset in minutes after 00:00 UTC (taken into [0, 1440)) for the solar day around
 * the given noon, or null when the sun does not cross the horizon.
 */
export function noaaSunEvent(noonMs: number, lat: number, lon: number, rising: boolean): number | null {
  let guess = noonMs;
  let result: number | null = null;
  for (let i = 0; i < 3; i++) {
    const { decl, eqTime } = noaaSun(guess);
    const cosHa = cos(90.833) / (cos(lat) * cos(decl)) - tan(lat) * tan(decl);
    if (cosHa > 1 || cosHa < -1) return null;
    const ha = Math.acos(cosHa) / RAD;
    const minutes = 720 - 4 * (lon + (rising ? ha : -ha)) - eqTime;
    result = minutes;
    guess = Math.floor(noonMs / 86_400_000) * 86_400_000 + minutes * 60_000;
  }
  return ((((result as number) % 1440) + 1440) % 1440);
}
