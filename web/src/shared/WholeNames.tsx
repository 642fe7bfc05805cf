// A fixed text whose names (words joined by hyphens or dots: FTM-400, pi-star.local,
// 192.168.1.50) are never broken at a line's end: each name is drawn in a span that does not
// wrap, and the text is wrapped only between words. What the text says, and what is read out of
// it, stays exactly the same. Only for the page's own texts: a long name from the back end would
// run out of its box instead of wrapping.

const NAME = /[\p{L}\p{N}_]+(?:[-.][\p{L}\p{N}_]+)+/gu;

/** The text cut into plain runs and names, in order; joined they give the text back. */
export function splitNames(text: string): Array<{ name: boolean; text: string }> {
  const parts: Array<{ name: boolean; text: string }> = [];
  let at = 0;
  for (const m of text.matchAll(NAME)) {
    if (m.index > at) parts.push({ name: false, text: text.slice(at, m.index) });
    parts.push({ name: true, text: m[0] });
    at = m.index + m[0].length;
  }
  if (at < text.length) parts.push({ name: false, text: text.slice(at) });
  return parts;
}

export function WholeNames({ text }: { text: string }) {
  return (
    <>
      {splitNames(text).map((p, i) =>
        p.name ? (
          <span key={i} class="whitespace-nowrap">
            {p.text}
          </span>
        ) : (
          p.text
        ),
      )}
    </>
  );
}
