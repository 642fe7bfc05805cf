// Clock texts of the top bar.

const two = (n: number) => String(n).padStart(2, "0");

/** HH:MM:SS of the UTC time of day. */
export function utcClockText(now: Date): string {
  return now.toISOString().slice(11, 19);
}

/** HH:MM:SS of the computer's local time. */
export function localClockText(now: Date): string {
  return `${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}`;
}

// Making a date formatter is costly and the top bar asks for the zone's name at every redraw:
// one formatter serves a minute, so a change of the computer's zone still shows within one.
const FORMATTER_LIFE_MS = 60_000;
let zoneFormatter: { made: number; format: Intl.DateTimeFormat } | null = null;

function zoneNameFormatter(now: Date): Intl.DateTimeFormat {
  const t = now.getTime();
  if (zoneFormatter === null || Math.abs(t - zoneFormatter.made) >= FORMATTER_LIFE_MS) {
    zoneFormatter = { made: t, format: new Intl.DateTimeFormat(undefined, { timeZoneName: "short" }) };
  }
  return zoneFormatter.format;
}

/** The short name of the local time zone at that instant, "LOCAL" when the system gives none. */
export function zoneShortName(now: Date): string {
  try {
    const part = zoneNameFormatter(now)
      .formatToParts(now)
      .find((p) => p.type === "timeZoneName");
    return part && part.value ? part.value : "LOCAL";
  } catch {
    return "LOCAL";
  }
}
