// The hotspot's own clock in the card header, ticking on between updates.

const DAY_S = 86_400;
const WHOLE = /^[0-9]+$/;

function two(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/**
 * The Pi's time plus the whole seconds since its record arrived, as HH:MM:SS (wrapping at
 * midnight). A time whose first three ':'-separated parts are not all numbers is shown as it is.
 */
export function piClockText(piTime: string, sinceUpdateMs: number): string {
  const parts = piTime.split(":");
  if (parts.length < 3) return piTime;
  const [h, m, s] = parts;
  if (!WHOLE.test(h) || !WHOLE.test(m) || !WHOLE.test(s)) return piTime;
  const elapsed = Number.isFinite(sinceUpdateMs) ? Math.floor(sinceUpdateMs / 1000) : 0;
  const total = Number(h) * 3600 + Number(m) * 60 + Number(s) + elapsed;
  const t = ((total % DAY_S) + DAY_S) % DAY_S;
  return `${two(Math.floor(t / 3600))}:${two(Math.floor((t % 3600) / 60))}:${two(t % 60)}`;
}
