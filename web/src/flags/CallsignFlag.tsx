// The flag in front of a callsign: FlagImage draws one region's flag, CallsignFlag the
// flag of a callsign's country (or nothing at all when the country is unknown).

import type { JSX } from "preact";
import { countryOfCallsign } from "./callsign";
import { flagImageSource } from "./flagImages";
import { regionName } from "./regionName";

/** Look overrides for a flag image; anything left out keeps the small inline look. */
export interface FlagLook {
  width?: number | string;
  height?: number | string;
  radius?: number | string;
  outline?: string;
  shadow?: string;
  opacity?: number;
  grayscale?: boolean;
  class?: string;
}

function cssLength(value: number | string): string {
  return typeof value === "number" ? `${value}px` : value;
}

/** The inline style of a flag image for the given look. */
export function flagStyle(look: FlagLook = {}): JSX.CSSProperties {
  const style: JSX.CSSProperties = {
    display: "inline-block",
    width: cssLength(look.width ?? 19),
    height: cssLength(look.height ?? 13),
    flexShrink: 0,
    borderRadius: cssLength(look.radius ?? 2),
    objectFit: "cover",
    outline: look.outline ?? "1px solid rgb(0 0 0 / 0.3)",
  };
  if (look.shadow !== undefined) style.boxShadow = look.shadow;
  if (look.opacity !== undefined) style.opacity = look.opacity;
  if (look.grayscale) style.filter = "grayscale(1)";
  return style;
}

export interface FlagImageProps {
  code: string;
  look?: FlagLook;
}

export function FlagImage({ code, look }: FlagImageProps) {
  const src = flagImageSource(code);
  if (src === null) return null;
  const name = regionName(code);
  return <img src={src} alt={name} title={name} class={look?.class} style={flagStyle(look)} draggable={false} />;
}

/** Whether CallsignFlag draws anything for this callsign. */
export function callsignHasFlag(callsign: string | null | undefined): boolean {
  const code = countryOfCallsign(callsign);
  return code !== null && flagImageSource(code) !== null;
}

export interface CallsignFlagProps {
  callsign: string | null | undefined;
  look?: FlagLook;
}

export function CallsignFlag({ callsign, look }: CallsignFlagProps) {
  const code = countryOfCallsign(callsign);
  if (code === null || flagImageSource(code) === null) return null;
  return (
    <span class="inline-flex items-center gap-2">
      <FlagImage code={code} look={look} />
    </span>
  );
}
