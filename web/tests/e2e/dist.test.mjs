// The built page as the program stores it: index.html, one script, one stylesheet and the ten
// Latin font files, all referred to by absolute /assets paths.

import { test } from "node:test";
import assert from "node:assert/strict";
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { distDir } from "./paths.mjs";

test("web/dist holds index.html, one script, one stylesheet and ten font files", async () => {
  assert.deepEqual(await readdir(distDir), ["assets", "index.html"]);
  const assets = (await readdir(path.join(distDir, "assets"))).sort();
  const scripts = assets.filter((f) => /^index-[\w-]+\.js$/.test(f));
  const sheets = assets.filter((f) => /^index-[\w-]+\.css$/.test(f));
  const fonts = assets.filter((f) => /\.woff2?$/.test(f));
  assert.equal(scripts.length, 1);
  assert.equal(sheets.length, 1);
  assert.equal(assets.length, 12);
  assert.deepEqual(
    fonts.map((f) => f.replace(/-[\w-]{8}\.(woff2?)$/, ".$1")).sort(),
    [
      "orbitron-latin-500-normal.woff", "orbitron-latin-500-normal.woff2",
      "orbitron-latin-700-normal.woff", "orbitron-latin-700-normal.woff2",
      "rajdhani-latin-500-normal.woff", "rajdhani-latin-500-normal.woff2",
      "rajdhani-latin-600-normal.woff", "rajdhani-latin-600-normal.woff2",
      "rajdhani-latin-700-normal.woff", "rajdhani-latin-700-normal.woff2",
    ],
  );

  const html = await readFile(path.join(distDir, "index.html"), "utf8");
  assert.match(html, /^<!doctype html>\s*<html lang="en">/i);
  assert.match(html, /<meta charset="UTF-8"/);
  assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1.0"/);
  assert.match(html, /<title>Harnwick<\/title>/);
  assert.ok(html.includes(`<script type="module" crossorigin src="/assets/${scripts[0]}"></script>`));
  assert.ok(html.includes(`<link rel="stylesheet" crossorigin href="/assets/${sheets[0]}">`));
  assert.match(html, /<body>\s*<div id="root"><\/div>\s*<\/body>/);
  assert.ok(html.indexOf("<script") < html.indexOf("<link rel=\"stylesheet\""));

  const css = await readFile(path.join(distDir, "assets", sheets[0]), "utf8");
  for (const font of fonts) assert.ok(css.includes(`/assets/${font}`), `${font} is referred to by the stylesheet`);
  assert.match(css, /font-display:\s*swap/);
});
