// The stored tile order and how it is merged with the tiles shown.

import type { ComponentChildren } from "preact";
import { readStored, writeStored } from "../storage";

export const TILE_ORDER_KEY = "zav.tileOrder";

export interface TileItem {
  id: string;
  /** 2 for a double-width tile; absent means 1. */
  span?: number;
  /** A fixed height as a CSS length. */
  height?: string;
  node: ComponentChildren;
}

/** The listed tiles in their stored order, then the unlisted ones in default order. */
export function orderTiles<T extends { id: string }>(items: readonly T[], order: readonly string[]): T[] {
  const pos = new Map<string, number>();
  order.forEach((id, i) => pos.set(id, i)); // an id listed twice keeps its later place
  const keyed = items.map((item, i) => ({ item, key: pos.get(item.id) ?? order.length + i }));
  keyed.sort((a, b) => a.key - b.key);
  return keyed.map((k) => k.item);
}

/** A stored text as an order: the string members of a JSON array; anything else is []. */
export function parseTileOrder(text: string | null): string[] {
  if (text === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.filter((v): v is string => typeof v === "string");
}

export function loadTileOrder(): string[] {
  return parseTileOrder(readStored(TILE_ORDER_KEY));
}

export function storeTileOrder(order: readonly string[]): void {
  writeStored(TILE_ORDER_KEY, JSON.stringify(order));
}

/**
 * The order after dropping `dragged` on `target`: the dragged tile takes the target's place
 * and the tiles between move one place towards where it was.
 */
export function moveTile(ids: readonly string[], dragged: string, target: string): string[] {
  const targetIndex = ids.indexOf(target);
  if (targetIndex < 0 || dragged === target || !ids.includes(dragged)) return [...ids];
  const rest = ids.filter((id) => id !== dragged);
  rest.splice(targetIndex, 0, dragged);
  return rest;
}
