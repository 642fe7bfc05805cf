export { HotspotCard } from "./HotspotCard";
export type { HotspotCardProps } from "./HotspotCard";
export { piClockText } from "./piClock";
export { formatOnAirTime } from "./onAirTime";
export { formatHotspotMHz } from "./frequency";
export { durationText, hotspotChip, hotspotPill, isActive, isDmrHotspot, liveBadge, notActiveText } from "./badges";
export type { Pill, PillTone } from "./badges";
export { heardListRows, lastCall, lastCallOnSlot, previousCall, recentCells } from "./calls";
export type { RecentCell } from "./calls";
