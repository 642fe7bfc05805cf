// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { demoState } from "../demo";
import type { HeardCall, HotspotView, LiveCall } from "../types";

const lookups: string[] = [];
/** The name that the fake QRZ gives; null makes the command fail. */
let qrzName: string | null = "Ann Other";
vi.mock("../api", () => ({
  pageApi: {
    qrzLookup: (call: string) => {
      lookups.push(call);
      if (qrzName === null) return Promise.reject("QRZ did not answer.");
      return Promise.resolve({
        status: "ok",
        note: null,
        info: { call, name: qrzName, city: "Leeds", state: "", country: "England", grid: "IO93", class: "" },
      });
    },
  },
}));
vi.mock("../bridge", () => ({ insideShell: () => true }));

const { HotspotCard, sameCardDrawing } = await import("./HotspotCard");
const { clearQrzCache } = await import("../qrz");

// The records are the sample DMR hotspot and its calls, changed where these tests need it.
const sampleDmr = () => demoState().hotspots[0];

function live(over: Partial<LiveCall> = {}): LiveCall {
  return { ...sampleDmr().live[0], callsign: "G4DEMO", rawCallsign: "G4DEMO", target: "TG 2350", targetName: "Wales", ...over };
}

function heard(seq: number, over: Partial<HeardCall> = {}): HeardCall {
  return { ...sampleDmr().heard[0], seq, time: "20:40:12", lossPct: 0, berPct: 0, targetName: null, ...over };
}

/** The sample DMR hotspot as a card of a real Pi: idle, nobody on air or heard yet. */
function hotspot(over: Partial<HotspotView> = {}): HotspotView {
  return { ...sampleDmr(), state: "idle", live: [], heard: [], dmrAddress: null, health: null, demo: false, ...over };
}

let root: HTMLElement;
const flush = () => new Promise<void>((r) => setTimeout(r, 0));
const actions = { onManualKeySetup: vi.fn(), onInstallKey: vi.fn(), onEdit: vi.fn(), onRemove: vi.fn() };

beforeEach(() => {
  root = document.createElement("div");
  document.body.appendChild(root);
  lookups.length = 0;
  qrzName = "Ann Other";
  clearQrzCache();
  for (const f of Object.values(actions)) f.mockClear();
});

afterEach(() => {
  render(null, root);
  root.remove();
});

function show(view: HotspotView, extraOnAirMs = 0, sinceUpdateMs = 0) {
  act(() => {
    render(<HotspotCard view={view} extraOnAirMs={extraOnAirMs} sinceUpdateMs={sinceUpdateMs} {...actions} />, root);
  });
}

function buttonNamed(name: string): HTMLButtonElement {
  const b = [...root.querySelectorAll("button")].find(
    (el) => el.textContent === name || el.getAttribute("aria-label") === name,
  );
  if (!b) throw new Error(`no button ${name}`);
  return b;
}

function click(name: string) {
  act(() => buttonNamed(name).click());
}

/** The labels of the recent-call row's cells. */
const cellLabels = () =>
  [...(root.querySelector('[class*="border-bad/25"]')?.querySelectorAll("span") ?? [])].map((s) => s.textContent).filter((t) => /^(TS1|TS2|PREV|LAST)$/.test(t ?? ""));

describe("HotspotCard", () => {
  it("shows a DMR call on slot 2 with its badge, timer, clock and the TS1 and LAST cells", () => {
    show(hotspot({ state: "onAir", live: [live()], heard: [heard(1, { slot: 1, callsign: "G8ONE" })] }), 3500, 5000);
    const text = root.textContent ?? "";
    expect(root.querySelector("section")?.getAttribute("aria-label")).toBe("Pi-Star DMR");
    expect(text).toContain("On air");
    expect(text).toContain("0:07");
    expect(text).toContain("20:41:12");
    expect(text).toContain("TS2");
    expect(text).toContain("430.4500");
    expect(text).toContain("438.4500");
    expect(cellLabels()).toEqual(["TS1", "LAST"]);
    expect(root.querySelector("img")?.getAttribute("src")).toMatch(/^data:image\/svg\+xml;utf8,/);
    // The chip may be cut: its tooltip holds its whole text with the network's detail.
    expect(root.querySelector('[title="BrandMeister · BM_United_Kingdom_2341"]')?.textContent).toBe("BrandMeister");
    // The chip may also give way altogether: the title's tooltip names it then.
    expect(root.querySelector(".card-name")?.getAttribute("title")).toBe("Pi-Star DMR · BrandMeister · BM_United_Kingdom_2341");
  });

  it("draws texts from the Pi and the air as text, never as markup", () => {
    const evil = '<img src=x onerror="alert(1)">';
    show(
      hotspot({
        name: evil,
        state: "onAir",
        live: [live({ callsign: "<b>G4DEMO</b>", target: evil, targetName: evil })],
        heard: [heard(1, { callsign: evil, targetName: evil })],
        unrecognised: 1,
        lastUnrecognised: ["<script>alert(1)</script>"],
      }),
    );
    click("Show last heard");
    click("1 lines not understood");
    expect(root.querySelector("b:not(.eqbars b)")).toBeNull();
    expect(root.querySelector("script")).toBeNull();
    expect(root.querySelectorAll("img[onerror]")).toHaveLength(0);
    expect(root.textContent).toContain("<b>G4DEMO</b>");
    expect(root.querySelector("pre")?.textContent).toBe("<script>alert(1)</script>");
  });

  it("shows the offline box with its detail and the key strip, and runs the key actions", () => {
    show(
      hotspot({ link: "offline", state: "offline", linkDetail: "Permission denied (publickey).", authFailed: true }),
    );
    const text = root.textContent ?? "";
    expect(text).toContain("Offline");
    expect(text).toContain("Permission denied (publickey).");
    expect(text).toContain("This PC is not yet allowed to log in.");
    expect(text).not.toContain("LISTENING");
    expect(text).not.toContain("20:41:07"); // no Pi clock while not online
    click("Manual");
    click("Install key");
    expect(actions.onManualKeySetup).toHaveBeenCalledTimes(1);
    expect(actions.onInstallKey).toHaveBeenCalledWith("dmr");
    // The expand button still works in its own row.
    click("Show last heard");
    expect(root.textContent).toContain("Nobody heard yet.");
  });

  it("asks once before removing, and forgets the question when the menu is closed", () => {
    show(hotspot());
    click("Hotspot menu");
    click("Remove");
    expect(actions.onRemove).not.toHaveBeenCalled();
    click("Hotspot menu");
    click("Hotspot menu");
    expect(() => buttonNamed("Sure?")).toThrow();
    click("Remove");
    click("Sure?");
    expect(actions.onRemove).toHaveBeenCalledWith("dmr");
    click("Edit");
    expect(actions.onEdit).toHaveBeenCalledWith("dmr");
    expect(() => buttonNamed("Edit")).toThrow(); // Edit closes the menu
  });

  it("has no menu on a demo hotspot", () => {
    show(hotspot({ demo: true }));
    expect(() => buttonNamed("Hotspot menu")).toThrow();
  });

  it("lists at most 8 heard calls, fragments faded", () => {
    const calls = Array.from({ length: 50 }, (_, i) => heard(50 - i, { fragment: i === 1, durationS: 0.4 }));
    show(hotspot({ heard: calls }));
    click("Show last heard");
    const rows = root.querySelectorAll("li");
    expect(rows).toHaveLength(8);
    expect((rows[1] as HTMLElement).style.opacity).toBe("0.45");
    expect((rows[0] as HTMLElement).style.opacity).toBe("");
    expect(buttonNamed("Hide last heard").getAttribute("aria-expanded")).toBe("true");
  });

  it("looks a caller up once for two cards and shows the QRZ line; demo cards need no lookup", async () => {
    const call = live({ callsign: "G4DEMO" });
    const two = document.createElement("div");
    document.body.appendChild(two);
    act(() => {
      render(<HotspotCard view={hotspot({ state: "onAir", live: [call] })} extraOnAirMs={0} sinceUpdateMs={0} {...actions} />, root);
      render(
        <HotspotCard view={hotspot({ id: "b", state: "onAir", live: [call] })} extraOnAirMs={0} sinceUpdateMs={0} {...actions} />,
        two,
      );
    });
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(lookups).toEqual(["G4DEMO"]);
    expect(root.textContent).toContain("Ann Other · Leeds");
    expect(two.textContent).toContain("Ann Other · Leeds");
    render(null, two);
    two.remove();

    show(hotspot({ demo: true, state: "onAir", live: [live({ callsign: "M7TEST" })] }));
    expect(root.textContent).toContain("Demo Operator · Anytown");
    expect(lookups).toEqual(["G4DEMO"]);
  });

  it("drops the QRZ line when the login changes and shows the new answer", async () => {
    const view = hotspot({ state: "onAir", live: [live({ callsign: "G4DEMO" })] });
    show(view);
    await act(flush);
    expect(root.textContent).toContain("Ann Other · Leeds");
    qrzName = "Ann Newname";
    act(() => clearQrzCache());
    expect(root.textContent).not.toContain("Ann Other");
    await act(flush);
    expect(root.textContent).toContain("Ann Newname · Leeds");
    expect(lookups).toEqual(["G4DEMO", "G4DEMO"]);
    show(view); // redraws ask nothing more
    await act(flush);
    expect(lookups).toHaveLength(2);
  });

  it("shows no line for a failed lookup and asks again when the caller is next on air", async () => {
    qrzName = null;
    const onAir = hotspot({ state: "onAir", live: [live({ callsign: "G4DEMO" })] });
    show(onAir);
    await act(flush);
    expect(root.textContent).not.toContain("Leeds");
    show(hotspot({ state: "idle" }));
    qrzName = "Ann Other";
    show(onAir);
    await act(flush);
    expect(root.textContent).toContain("Ann Other · Leeds");
    expect(lookups).toEqual(["G4DEMO", "G4DEMO"]);
  });
});

describe("sameCardDrawing", () => {
  // On air 4.2 s into the call, the Pi's clock at 10:00:00.
  const view = hotspot({ state: "onAir", live: [live({ elapsedMs: 4200 })], piTime: "10:00:00" });
  const props = (over: Partial<Parameters<typeof HotspotCard>[0]> = {}) => ({
    view,
    extraOnAirMs: 0,
    sinceUpdateMs: 0,
    ...actions,
    ...over,
  });

  it.each([
    ["a quarter second later, the same texts", props({ extraOnAirMs: 250, sinceUpdateMs: 250 }), true],
    ["the call's time reaches its next second", props({ extraOnAirMs: 800, sinceUpdateMs: 800 }), false],
    ["another view", props({ view: { ...view } }), false],
    ["another action", props({ onEdit: vi.fn() }), false],
  ])("%s: %s", (_name, next, same) => {
    expect(sameCardDrawing(props(), next)).toBe(same);
  });

  it("follows the Pi's clock alone when nobody is on air", () => {
    const idle = props({ view: { ...view, state: "idle", live: [] } });
    expect(sameCardDrawing(idle, { ...idle, sinceUpdateMs: 999 })).toBe(true);
    expect(sameCardDrawing(idle, { ...idle, sinceUpdateMs: 1000 })).toBe(false);
  });
});
