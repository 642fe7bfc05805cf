// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { PathText, pathPieces, splitPaths } from "./PathText";

describe("paths in running text", () => {
  it.each([
    [
      "No SSH key found at /home/run-b/.ssh/zav_harnwick. Create it with the key setup help.",
      ["/home/run-b/.ssh/zav_harnwick."],
    ],
    ["(plain text, in /home/al/.config/com.zav.harnwick) and is only sent", ["/home/al/.config/com.zav.harnwick)"]],
    ["at ~/.ssh/key and C:\\Users\\you\\.ssh\\zav_harnwick", ["~/.ssh/key", "C:\\Users\\you\\.ssh\\zav_harnwick"]],
    ["/", ["/"]],
    ["and/or 3/4, http://x and settings.json", []],
    ["", []],
  ])("%j: paths %j, the text unchanged", (text, paths) => {
    const parts = splitPaths(text);
    expect(parts.filter((p) => p.path).map((p) => p.text)).toEqual(paths);
    expect(parts.map((p) => p.text).join("")).toBe(text);
  });

  it.each([
    ["/tmp/run-b/home/a-b.c", ["/", "tmp/", "run-b/", "home/", "a-b.c"]],
    ["/home/al/", ["/", "home/", "al/"]],
    ["C:\\Users\\you", ["C:\\", "Users\\", "you"]],
    ["~/x", ["~/", "x"]],
  ])("%j is cut after each separator into %j", (path, pieces) => {
    expect(pathPieces(path)).toEqual(pieces);
  });

  it("draws each piece in its own box with a break allowed only between pieces", () => {
    const root = document.createElement("p");
    const text = "kept in /home/run-b/.config/com.zav.harnwick) and sent";
    render(<PathText text={text} />, root);
    expect(root.textContent).toBe(text);
    const path = root.querySelector("[data-path]");
    expect([...(path?.querySelectorAll(".path-piece") ?? [])].map((s) => s.textContent)).toEqual([
      "/",
      "home/",
      "run-b/",
      ".config/",
      "com.zav.harnwick)",
    ]);
    expect(path?.querySelectorAll("wbr").length).toBe(4);
    render(null, root);
  });
});
