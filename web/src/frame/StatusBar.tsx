// The row along the bottom: hotspots online, calls on air, "Reset layout", the settings file.

import type { HotspotView } from "../types";
import { hotspotCounts } from "./status";

export interface StatusBarProps {
  hotspots: HotspotView[];
  settingsPath: string;
  onResetLayout: () => void;
}

export function StatusBar({ hotspots, settingsPath, onResetLayout }: StatusBarProps) {
  const c = hotspotCounts(hotspots);
  return (
    <footer class="statusbar">
      <span class="pill shrink-0" data-tone={c.tone} data-testid="online-pill">
        {c.online} of {c.total} online
      </span>
      {c.onAir > 0 && (
        <span class="pill shrink-0" data-tone="accent" data-testid="on-air-pill">
          {c.onAir} on air
        </span>
      )}
      <button
        type="button"
        class="btn btn-ghost shrink-0 whitespace-nowrap"
        style={{ height: "1.5rem", padding: "0 0.5rem", fontSize: "0.75rem" }}
        title="Put the tiles back in their usual order"
        onClick={onResetLayout}
      >
        Reset layout
      </button>
      <div class="flex-1" />
      <span class="mono min-w-0 truncate text-dim" title={`Settings file\n${settingsPath}`}>
        {settingsPath}
      </span>
    </footer>
  );
}
