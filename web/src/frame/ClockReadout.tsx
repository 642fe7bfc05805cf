// A clock in the top bar's centre group: the time large, a small caption under it. With a
// caption word the caption reads "Local · BST" and the tooltip "Local time (BST)".

import { TickingText } from "../shared/TickingText";

export interface ClockReadoutProps {
  label: string;
  value: string;
  caption?: string;
  /** Drawn smaller, where the top bar is short of room. */
  small?: boolean;
}

export function ClockReadout({ label, value, caption, small = false }: ClockReadoutProps) {
  const title = caption ? `${caption} time (${label})` : label;
  return (
    <div class="flex flex-col items-center leading-tight" title={title}>
      <TickingText
        class="display dial-text clock-value"
        style={{ fontSize: small ? "15px" : "19px", fontWeight: 500, letterSpacing: "0.05em" }}
        text={value}
        fitKey={String(small)}
        align="center"
      />
      <span class="small-label mt-1">{caption ? `${caption} · ${label}` : label}</span>
    </div>
  );
}
