// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { WholeNames, splitNames } from "./WholeNames";

describe("names kept whole", () => {
  it.each([
    ["for example 192.168.1.50 or pi-star.local.", ["192.168.1.50", "pi-star.local"]],
    ["FTM-400 setup", ["FTM-400"]],
    ["Pi-Star and WPSD use pi-star.", ["Pi-Star", "pi-star"]],
    ["read by WSJT-X", ["WSJT-X"]],
    ["a hyphen - alone, a dot. And ends-", []],
    ["", []],
  ])("%j: names %j, the text unchanged", (text, names) => {
    const parts = splitNames(text);
    expect(parts.filter((p) => p.name).map((p) => p.text)).toEqual(names);
    expect(parts.map((p) => p.text).join("")).toBe(text);
  });

  it("draws each name in a span that does not wrap, with the same text", () => {
    const root = document.createElement("p");
    render(<WholeNames text="The Pi's name, for example pi-star.local." />, root);
    expect(root.textContent).toBe("The Pi's name, for example pi-star.local.");
    expect([...root.querySelectorAll("span.whitespace-nowrap")].map((s) => s.textContent)).toEqual(["pi-star.local"]);
    render(null, root);
  });
});
