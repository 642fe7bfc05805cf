// The dashboard's grid of tiles. A tile is dragged by its card's header onto another tile; it
// takes that tile's place and the new order is handed to `onOrder` at once (which stores it).
// Tiles slide to their new places whenever the sequence shown changes.

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { moveTile, orderTiles, type TileItem } from "./order";

export const DRAG_START_PX = 6;
export const SWAP_PAUSE_MS = 140;
export const SLIDE = "transform 190ms ease";
const EDGE_PX = 50;
const EDGE_STEP_PX = 14;
// A press on one of these inside a header acts on it and never starts a drag (a chip is a
// control even where it is drawn as a plain element).
const NO_DRAG = "button, input, select, a, textarea, summary, .chip";

interface DragState {
  id: string;
  sx: number;
  sy: number;
  gx: number;
  gy: number;
  on: boolean;
  lastSwap: number;
  /** The latest pointer position, to keep the lifted tile under it when the grid moves. */
  px: number;
  py: number;
}

export interface TileGridProps {
  items: TileItem[];
  order: string[];
  onOrder: (order: string[]) => void;
}

/** The tile element under a press that may start a drag, or null. */
export function dragHandleTile(target: EventTarget | null): HTMLElement | null {
  if (!(target instanceof Element)) return null;
  const header = target.closest("header");
  if (!header || !header.parentElement || !header.parentElement.classList.contains("card")) return null;
  const blocker = target.closest(NO_DRAG);
  if (blocker && header.contains(blocker)) return null;
  return header.closest<HTMLElement>("[data-tile]");
}

/** Moves the lifted tile so that the pressed point sits under the pointer. */
function follow(el: HTMLElement, d: DragState) {
  el.style.transition = "none";
  el.style.transform = "";
  const box = el.getBoundingClientRect();
  el.style.transform = `translate(${d.px - d.gx - box.left}px, ${d.py - d.gy - box.top}px)`;
}

export function TileGrid({ items, order, onOrder }: TileGridProps) {
  const shown = orderTiles(items, order);
  const ids = shown.map((t) => t.id);
  const idsKey = ids.join("\u0000");

  const elements = useRef(new Map<string, HTMLElement>());
  const boxes = useRef<Map<string, { left: number; top: number }> | null>(null);
  const drag = useRef<DragState | null>(null);
  const idsRef = useRef(ids);
  idsRef.current = ids;
  const onOrderRef = useRef(onOrder);
  onOrderRef.current = onOrder;
  const listeners = useRef<(() => void) | null>(null);
  const [lifted, setLifted] = useState<string | null>(null);

  // Slide the tiles that moved when the sequence of ids changes.
  useLayoutEffect(() => {
    const d = drag.current;
    const draggedId = d && d.on ? d.id : null;
    const next = new Map<string, { left: number; top: number }>();
    for (const id of idsRef.current) {
      const el = elements.current.get(id);
      if (!el) continue;
      if (id === draggedId && d) {
        follow(el, d);
        const b = el.getBoundingClientRect();
        next.set(id, { left: b.left, top: b.top });
        continue;
      }
      const kept = el.style.transform;
      el.style.transform = "";
      const b = el.getBoundingClientRect();
      el.style.transform = kept;
      next.set(id, { left: b.left, top: b.top });
      const old = boxes.current?.get(id);
      if (!old) continue;
      const dx = old.left - b.left;
      const dy = old.top - b.top;
      if (Math.abs(dx) > 1 || Math.abs(dy) > 1) {
        el.style.transition = "none";
        el.style.transform = `translate(${dx}px, ${dy}px)`;
        void el.offsetWidth;
        el.style.transition = SLIDE;
        el.style.transform = "none";
      }
    }
    boxes.current = next;
  }, [idsKey]);

  // A press that is still under way when the grid goes away ends with it.
  useEffect(() => () => listeners.current?.(), []);

  const onPointerDown = (e: PointerEvent) => {
    if (e.button !== 0 || drag.current) return;
    const tile = dragHandleTile(e.target);
    if (!tile) return;
    const id = tile.dataset.tile;
    if (!id) return;
    const box = tile.getBoundingClientRect();
    const d: DragState = {
      id,
      sx: e.clientX,
      sy: e.clientY,
      gx: e.clientX - box.left,
      gy: e.clientY - box.top,
      on: false,
      lastSwap: 0,
      px: e.clientX,
      py: e.clientY,
    };
    drag.current = d;

    const move = (ev: PointerEvent) => {
      const cur = drag.current;
      if (!cur) return;
      const x = ev.clientX;
      const y = ev.clientY;
      if (!cur.on) {
        if (Math.hypot(x - cur.sx, y - cur.sy) < DRAG_START_PX) return;
        cur.on = true;
        setLifted(cur.id);
        document.body.classList.add("tile-dragging");
      }
      cur.px = x;
      cur.py = y;
      const el = elements.current.get(cur.id);
      if (!el) return; // its tile went away meanwhile: nothing until the release
      follow(el, cur);

      const area = el.closest("main");
      if (area) {
        const r = area.getBoundingClientRect();
        if (y < r.top + EDGE_PX) area.scrollTop -= EDGE_STEP_PX;
        else if (y > r.bottom - EDGE_PX) area.scrollTop += EDGE_STEP_PX;
      }

      const now = performance.now();
      if (now - cur.lastSwap < SWAP_PAUSE_MS) return;
      const current = idsRef.current;
      for (const other of current) {
        if (other === cur.id) continue;
        const t = elements.current.get(other);
        if (!t) continue;
        const b = t.getBoundingClientRect();
        if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) {
          cur.lastSwap = now;
          onOrderRef.current(moveTile(current, cur.id, other));
          break;
        }
      }
    };

    const end = () => {
      const cur = drag.current;
      detach();
      if (!cur) return;
      drag.current = null;
      document.body.classList.remove("tile-dragging");
      if (cur.on) {
        const el = elements.current.get(cur.id);
        if (el) {
          el.style.transition = SLIDE;
          el.style.transform = "none";
        }
      }
      setLifted(null);
    };

    const detach = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", end);
      listeners.current = null;
    };
    listeners.current = () => {
      detach();
      drag.current = null;
      document.body.classList.remove("tile-dragging");
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("pointercancel", end);
  };

  return (
    <div
      class="sortable grid items-start gap-4"
      style={{ gridTemplateColumns: "repeat(auto-fill, minmax(min(22rem, 100%), 1fr))", gridAutoFlow: "row dense" }}
      onPointerDown={onPointerDown}
    >
      {shown.map((t) => (
        <div
          key={t.id}
          data-tile={t.id}
          ref={(el: HTMLDivElement | null) => {
            if (el) elements.current.set(t.id, el);
            else elements.current.delete(t.id);
          }}
          class={[
            "flex min-w-0 flex-col",
            t.span === 2 ? "tile-span2" : "",
            lifted === t.id ? "tile-lifted" : "",
          ].join(" ")}
          style={t.height ? { height: t.height } : undefined}
        >
          {t.node}
        </div>
      ))}
    </div>
  );
}
