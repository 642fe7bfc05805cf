// Dial frequencies as MHz.kHz.Hz groups.

/** 14074000 → "14.074.000"; for values that are present and not 0. */
export function formatDialHz(hz: number): string {
  const whole = Math.floor(hz / 1_000_000);
  const khz = Math.floor((hz % 1_000_000) / 1000);
  const rest = Math.floor(hz % 1000);
  return `${whole}.${String(khz).padStart(3, "0")}.${String(rest).padStart(3, "0")}`;
}

/** Whether a frequency is worth a dial: present, finite and not 0. */
export const hasHz = (hz: number | null | undefined): hz is number =>
  hz !== null && hz !== undefined && Number.isFinite(hz) && hz !== 0;
