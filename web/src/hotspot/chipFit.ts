// Whether a hotspot card's network chip is shown. The chip is cut with an ellipsis when its
// header is short of room, but a chip showing only a letter or two tells nothing: once it
// cannot show the first few letters of its text (all of a shorter text) and the ellipsis, it
// gives way and its text stays in the card title's tooltip. The widths are measured in the page,
// so the decision holds whatever faces the engine draws.

import { useLayoutEffect } from "preact/hooks";
import type { RefObject } from "preact";
import { refitOnChange } from "../shared/refit";

/** The letters a cut chip shows at the least. */
export const CHIP_MIN_LETTERS = 4;

/**
 * Whether a chip's text box `room` px wide shows enough of a text `natural` px wide: all of it,
 * or the `need` px of its first letters and an ellipsis.
 */
export function chipShown(room: number, natural: number, need: number): boolean {
  return natural <= room + 0.5 || need <= room + 0.5;
}

/**
 * Keeps the `data-hidden` attribute of the chip (`.card-chip` inside `header`) fitted to its
 * room: the chip is put back, measured, and hidden again when its text box is narrower than its
 * first CHIP_MIN_LETTERS letters and an ellipsis. It fits again when the header or one of its
 * items changes size (a wider pill leaves less room), when the name or the chip's text changes
 * and when the page's fonts have loaded.
 */
export function useChipFit(header: RefObject<HTMLElement>, chip: string | null, name: string): void {
  useLayoutEffect(() => {
    const el = header.current;
    if (!el || chip === null) return;
    const fit = () => {
      const box = el.querySelector<HTMLElement>(".card-chip");
      const text = box?.querySelector<HTMLElement>(".truncate");
      if (!box || !text) return;
      box.dataset.hidden = "false";
      // The least it must show, measured in a copy: an engine that cuts a text with an ellipsis
      // may report no width for the letters it cut.
      const least = document.createElement("span");
      least.textContent = Array.from(text.textContent ?? "").slice(0, CHIP_MIN_LETTERS).join("") + "\u2026";
      least.style.cssText = "position:absolute;visibility:hidden;white-space:pre";
      text.appendChild(least);
      const need = least.getBoundingClientRect().width;
      least.remove();
      const shown = chipShown(text.clientWidth, text.scrollWidth, need);
      box.dataset.hidden = String(!shown);
    };
    fit();
    return refitOnChange(fit, [el, ...Array.from(el.children)]);
  }, [chip, name]);
}
