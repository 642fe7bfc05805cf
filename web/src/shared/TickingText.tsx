// A text that changes every second or so (a clock, a running time), drawn so that a change
// repaints only its own small box.
//
// A changed text has the engine lay out again everything up to the nearest box whose size does
// not hang on its contents; WebKit, drawing without acceleration, then repaints what it laid
// out: a whole card, or the whole top bar when a clock's width moved its neighbours. And two
// such changes in one frame, in different places, become one layout of the whole page and a
// repaint of the whole window. So a ticking text sits in a box of fixed size with
// `contain: strict` (the engine lays out and repaints inside it only), its text is written
// here rather than by the page's drawing, and each write is laid out on its own at once.
//
// The box takes the size of its contents when it first shows, with every digit of the text
// drawn as the face's widest digit (a face without fixed-width figures draws "11:11:11" far
// narrower than "22:05:36"), so that no later time is wider than the box; it grows when a wider
// text still comes, and measures again when the faces finish loading, the theme changes or
// `fitKey` changes.

import type { JSX, RefObject } from "preact";
import { useEffect, useLayoutEffect, useRef } from "preact/hooks";
import { pageIsHidden } from "../frame/motion";

type Fitter = () => void;
const fitters = new Set<Fitter>();
let watching = false;

/** Measures every ticking box again, when something changed the faces or the sizes of texts. */
export function refitTickingTexts(): void {
  for (const fit of fitters) fit();
}

function watchFaces(): void {
  if (watching || typeof document === "undefined") return;
  watching = true;
  document.fonts?.addEventListener?.("loadingdone", refitTickingTexts);
  // Faces that finished loading before anyone listened: measured once all have.
  void document.fonts?.ready?.then(refitTickingTexts);
  if (typeof MutationObserver !== "undefined") {
    new MutationObserver(refitTickingTexts).observe(document.documentElement, {
      attributes: true,
      attributeFilter: ["data-theme"],
    });
  }
}

/**
 * Gives the box its contents' size, in whole pixels (those its overflow is measured in), as wide
 * as it is with each digit of `textEl`'s text replaced by the widest one.
 */
function fitBox(box: HTMLElement, textEl: HTMLElement | null): boolean {
  if (box.classList.contains("ticking-fixed")) box.classList.remove("ticking-fixed");
  box.style.width = "";
  box.style.height = "";
  const r = box.getBoundingClientRect();
  if (r.width === 0 && r.height === 0) return false; // not shown: measured once it shows
  let width = r.width;
  const text = textEl?.textContent ?? "";
  if (textEl && /\d/.test(text)) {
    for (const digit of "0123456789") {
      textEl.textContent = text.replace(/\d/g, digit);
      width = Math.max(width, box.getBoundingClientRect().width);
    }
    textEl.textContent = text;
  }
  box.style.width = `${Math.ceil(width)}px`;
  box.style.height = `${Math.ceil(r.height)}px`;
  box.classList.add("ticking-fixed");
  return true;
}

/**
 * Whether the box's contents reach past it. Contents that sit at the box's end (a clock pushed
 * to the right) run out at its start, which its scroll width does not count.
 */
function overflows(box: HTMLElement): boolean {
  if (box.scrollWidth > box.clientWidth) return true;
  const outer = box.getBoundingClientRect();
  for (const child of box.children) {
    const r = child.getBoundingClientRect();
    if (r.left < outer.left - 0.5 || r.right > outer.right + 0.5) return true;
  }
  return false;
}

/**
 * Keeps `textEl`'s text at `text`, inside the box `box` (an inline-block or flex box holding
 * `textEl`, whose size comes from its contents). The caller draws `textEl` without children:
 * its text is this hook's alone.
 */
export function useTickingText(
  box: RefObject<HTMLElement>,
  textEl: RefObject<HTMLElement>,
  text: string,
  fitKey = "",
): void {
  const fitted = useRef(false);
  useEffect(() => {
    watchFaces();
    const refit = () => {
      if (box.current) fitted.current = fitBox(box.current, textEl.current);
    };
    fitters.add(refit);
    return () => {
      fitters.delete(refit);
    };
  }, []);

  useLayoutEffect(() => {
    fitted.current = false;
  }, [fitKey]);

  useLayoutEffect(() => {
    const b = box.current;
    const t = textEl.current;
    if (!b || !t) return;
    if (t.textContent !== text) t.textContent = text;
    // A hidden page is not laid out for nothing: the box is checked at the first tick it shows.
    if (pageIsHidden()) return;
    if (!fitted.current) {
      fitted.current = fitBox(b, t);
      return;
    }
    // Laid out now, inside the box alone; a wider text makes it grow. (Its height holds one
    // line whatever the text; the glyphs may reach past a tight line height, which is no cut.)
    if (overflows(b)) fitBox(b, t);
  });
}

export interface TickingTextProps {
  text: string;
  class?: string;
  style?: JSX.CSSProperties;
  title?: string;
  testId?: string;
  /** Changes when the text's face or size changes (e.g. a smaller variant): the box measures again. */
  fitKey?: string;
  /** Where the text sits when the box has grown wider than it (the box keeps its widest text's width). */
  align?: "left" | "right" | "center";
}

/** A ticking text in its own fixed box (an inline-block; `class` and `style` go on the box). */
export function TickingText(props: TickingTextProps) {
  const box = useRef<HTMLSpanElement>(null);
  const text = useRef<HTMLSpanElement>(null);
  useTickingText(box, text, props.text, props.fitKey);
  return (
    <span
      ref={box}
      class={"ticking " + (props.class ?? "")}
      style={props.align ? { ...props.style, textAlign: props.align } : props.style}
      title={props.title}
      data-testid={props.testId}
    >
      <span ref={text} />
    </span>
  );
}
