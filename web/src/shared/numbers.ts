// Number texts the tiles share.

/** The nearest whole number, halves going up (Math.round, named for what the tiles mean). */
export const roundHalfUp = (x: number): number => Math.floor(x + 0.5);

/** A number with a fixed count of decimals, or "—" when absent or not finite. */
export function fixed(value: number | null | undefined, decimals: number): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return "—";
  return value.toFixed(decimals);
}

/** Two digits, zero-padded. */
export const two = (n: number): string => String(n).padStart(2, "0");
