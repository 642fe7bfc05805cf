// The running timer of a call on air.

/**
 * Minutes (not padded, not capped at 59), ":" and two-digit seconds of the call's time on air
 * when its record was made plus the time since the record arrived (0:04, 12:07, 75:03).
 */
export function formatOnAirTime(elapsedMs: number, extraOnAirMs: number): string {
  const ms = (Number.isFinite(elapsedMs) ? elapsedMs : 0) + (Number.isFinite(extraOnAirMs) ? extraOnAirMs : 0);
  const t = Math.max(0, Math.floor(ms / 1000));
  const seconds = t % 60;
  return `${Math.floor(t / 60)}:${seconds < 10 ? "0" : ""}${seconds}`;
}
