import { describe, expect, it } from "vitest";
import { CENTRE_HIDDEN, CENTRE_NO_LOCAL, CENTRE_SMALL, STEP_BACK_SLACK_PX, nextCentreLevel } from "./topBarFit";

describe("nextCentreLevel", () => {
  it("steps up while the group is wider than its room, and never past hidden", () => {
    expect(nextCentreLevel(0, 400, [], 399)).toBe(CENTRE_SMALL);
    expect(nextCentreLevel(CENTRE_SMALL, 300, [400], 299)).toBe(CENTRE_NO_LOCAL);
    expect(nextCentreLevel(CENTRE_HIDDEN, 0, [400, 300, 200, 120], -50)).toBe(null);
  });

  it("stays where it fits", () => {
    expect(nextCentreLevel(0, 400, [], 400)).toBe(null);
    expect(nextCentreLevel(CENTRE_NO_LOCAL, 200, [400, 300], 250)).toBe(null);
  });

  it("steps back only with the lower step's width and some slack to spare", () => {
    const widths = [400, 300, 200];
    expect(nextCentreLevel(CENTRE_NO_LOCAL, 200, widths, 300 + 2 * STEP_BACK_SLACK_PX)).toBe(CENTRE_SMALL);
    expect(nextCentreLevel(CENTRE_NO_LOCAL, 200, widths, 300 + 2 * STEP_BACK_SLACK_PX - 1)).toBe(null);
    // A step never measured (the window opened narrow) is not stepped back to.
    expect(nextCentreLevel(CENTRE_SMALL, 300, [undefined], 1000)).toBe(null);
  });
});
