import { describe, expect, test } from "vitest";
import { moveTile, orderTiles, parseTileOrder } from "./order";

const DEFAULT = ["radio", "udp", "clock", "mesh", "health", "weather", "ftm", "net", "hs:dmr", "hs:ysf"];
const items = DEFAULT.map((id) => ({ id }));
const ids = (order: string[]) => orderTiles(items, order).map((t) => t.id);

describe("orderTiles", () => {
  test("nothing stored keeps the default order", () => {
    expect(ids([])).toEqual(DEFAULT);
  });
  test("listed tiles first in stored order, then the rest in default order", () => {
    expect(ids(["net", "clock"])).toEqual(["net", "clock", "radio", "udp", "mesh", "health", "weather", "ftm", "hs:dmr", "hs:ysf"]);
  });
  test("stored ids of tiles not shown are passed over", () => {
    expect(ids(["nohs", "hs:gone", "ftm"])).toEqual(["ftm", ...DEFAULT.filter((id) => id !== "ftm")]);
  });
  test("an id listed twice takes its later place", () => {
    expect(ids(["udp", "radio", "udp"]).slice(0, 2)).toEqual(["radio", "udp"]);
  });
  test("a tile missing from the stored order comes after the stored ones", () => {
    const withNohs = [...items.slice(0, 8), { id: "nohs" }];
    expect(orderTiles(withNohs, [...DEFAULT]).map((t) => t.id).at(-1)).toBe("nohs");
  });
});

describe("parseTileOrder", () => {
  test.each([
    [null, []],
    ["[]", []],
    ['["net","clock"]', ["net", "clock"]],
    ['["net",3,null,"clock",{"a":1}]', ["net", "clock"]],
    ["[1,2,3]", []],
    ['{"0":"net"}', []],
    ['"net"', []],
    ["not json", []],
    ["", []],
  ])("%j gives %j", (text, order) => {
    expect(parseTileOrder(text)).toEqual(order);
  });
});

describe("moveTile", () => {
  test("the dragged tile takes the target's place; the ones between shift towards where it was", () => {
    expect(moveTile(DEFAULT, "udp", "clock").slice(0, 4)).toEqual(["radio", "clock", "udp", "mesh"]);
    expect(moveTile(DEFAULT, "net", "udp").slice(0, 4)).toEqual(["radio", "net", "udp", "clock"]);
    expect(moveTile(DEFAULT, "radio", "ftm")).toEqual(["udp", "clock", "mesh", "health", "weather", "ftm", "radio", "net", "hs:dmr", "hs:ysf"]);
  });
  test("an unknown target or dragged id changes nothing", () => {
    expect(moveTile(DEFAULT, "udp", "nope")).toEqual(DEFAULT);
    expect(moveTile(DEFAULT, "nope", "udp")).toEqual(DEFAULT);
  });
});
