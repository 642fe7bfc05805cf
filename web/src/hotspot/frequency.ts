// Hotspot frequencies in MHz.

/** Hz as MHz with exactly four decimals (438.8000), or "—" when absent or 0. */
export function formatHotspotMHz(hz: number | null | undefined): string {
  if (hz === null || hz === undefined || !Number.isFinite(hz) || hz <= 0) return "—";
  // Work in whole units of 100 Hz so the digits never pick up binary rounding.
  const units = Math.round(hz / 100);
  const whole = Math.floor(units / 10_000);
  const frac = String(units % 10_000).padStart(4, "0");
  return `${whole}.${frac}`;
}
