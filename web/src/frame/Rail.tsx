// The column of buttons down the left side.

import { Activity, Info, KeyRound, Plus, Search } from "lucide-preact";

export interface RailProps {
  onAdd: () => void;
  onQrz: () => void;
  onKeys: () => void;
  onAbout: () => void;
  update: boolean;
}

const ICON = { size: 18, strokeWidth: 1.75 };

export function Rail(props: RailProps) {
  return (
    <nav class="rail" aria-label="Panels">
      <button type="button" class="rail-item" data-active="true">
        <Activity {...ICON} />
        Monitor
      </button>
      <button type="button" class="rail-item" onClick={props.onAdd}>
        <Plus {...ICON} />
        Add Pi
      </button>
      <button type="button" class="rail-item" onClick={props.onQrz}>
        <Search {...ICON} />
        QRZ
      </button>
      <button type="button" class="rail-item" onClick={props.onKeys}>
        <KeyRound {...ICON} />
        SSH key
      </button>
      <div class="flex-1" />
      <button
        type="button"
        class="rail-item"
        title={props.update ? "A new build is available" : "About"}
        onClick={props.onAbout}
      >
        <Info {...ICON} />
        About
        {props.update && (
          <span
            class="lamp lamp-amber absolute"
            data-testid="update-lamp"
            style={{ width: "0.5rem", height: "0.5rem", right: "0.5rem", top: "0.375rem" }}
          />
        )}
      </button>
    </nav>
  );
}
