// A text that may hold file paths (a folder named in a sentence, a key's path in a message from
// the back end): each path is broken only after a "/" or "\", never inside a name and never at
// a hyphen, so that it goes onto the next line piece by piece instead of running out of its box.
// A single piece longer than a whole line (a very long folder name) is broken anywhere inside
// itself. The text, as read out or copied, stays exactly the same.

import { Fragment } from "preact";

// A path: "/", "~/" or a drive letter and "\" after the start of the text, a space or "(", up to
// the next space (a full stop or ")" after it stays with its last piece).
const PATH = /(^|[\s(])((?:~?\/|[A-Za-z]:\\)\S*)/g;

/** The text cut into plain runs and paths, in order; joined they give the text back. */
export function splitPaths(text: string): Array<{ path: boolean; text: string }> {
  const parts: Array<{ path: boolean; text: string }> = [];
  let at = 0;
  for (const m of text.matchAll(PATH)) {
    const start = m.index + m[1].length;
    if (start > at) parts.push({ path: false, text: text.slice(at, start) });
    parts.push({ path: true, text: m[2] });
    at = start + m[2].length;
  }
  if (at < text.length) parts.push({ path: false, text: text.slice(at) });
  return parts;
}

/** A path's pieces, each ending with its "/" or "\" (the last one with the path's end). */
export function pathPieces(path: string): string[] {
  return path.match(/[^/\\]*[/\\]|[^/\\]+$/g) ?? [path];
}

export function PathText({ text }: { text: string }) {
  return (
    <>
      {splitPaths(text).map((part, i) =>
        part.path ? (
          <span key={i} data-path="">
            {pathPieces(part.text).map((piece, j) => (
              <Fragment key={j}>
                {j > 0 ? <wbr /> : null}
                <span class="path-piece">{piece}</span>
              </Fragment>
            ))}
          </span>
        ) : (
          part.text
        ),
      )}
    </>
  );
}
