// The frame every tile shares: a card section named after the tile, whose header (title,
// chips, a spacer, then pills and small buttons) is the handle the grid drags it by.

import type { ComponentChildren, Ref } from "preact";

export interface TileFrameProps {
  title: string;
  /** Chips right after the title. */
  chips?: ComponentChildren;
  /** Pills and small buttons at the right end of the header. */
  right?: ComponentChildren;
  /** The tile's minimum height, e.g. "17.2rem". */
  minHeight?: string;
  children?: ComponentChildren;
  /** The tile's section element, e.g. to know whether the tile is on screen. */
  sectionRef?: Ref<HTMLElement>;
}

export function TileFrame({ title, chips, right, minHeight, children, sectionRef }: TileFrameProps) {
  return (
    <section ref={sectionRef} class="card h-full" aria-label={title} style={minHeight ? { minHeight } : undefined}>
      <header>
        <h2 class="label">{title}</h2>
        {chips}
        <div class="flex-1" />
        {right}
      </header>
      {children}
    </section>
  );
}
