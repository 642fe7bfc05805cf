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

/** The short name of the local time zone at that instant, "LOCAL" when the system gives none. */
export function zoneShortName(now: Date): string {
  try {
    const part = new Intl.DateTimeFormat(undefined, { timeZoneName: "short" })
      .formatToParts(now)
      .find((p) => p.type === "timeZoneName");
    return part && part.value ? part.value : "LOCAL";
  } catch {
    return "LOCAL";
  }
}
