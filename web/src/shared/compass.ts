// Bearings as the eight points of the compass.

const POINTS = ["N", "NE", "E", "SE", "S", "SW", "W", "NW"] as const;

/** The 8-point name of a bearing in degrees: bearing/45 to the nearest whole, halves up, mod 8. */
export function compassPoint(bearing: number): string {
  const i = Math.floor(bearing / 45 + 0.5);
  return POINTS[((i % 8) + 8) % 8];
}
