// @vitest-environment jsdom
// The device dialogs whose openers live in the tiles, and the QRZ login dialog: what they show,
// what they send, and how they treat a refusal, rendered on their own with stand-in save actions.
import { afterEach, describe, expect, it } from "vitest";
import { render, type ComponentChild } from "preact";
import { act } from "preact/test-utils";
import { linuxWords, windowsWords } from "../platformWords";
import type { QrzResult, RadioConfig, SerialPortEntry } from "../types";
import { Ftm400Dialog } from "./Ftm400Dialog";
import { MeshcoreDialog } from "./MeshcoreDialog";
import { QrzDialog } from "./QrzDialog";
import { RadioDialog } from "./RadioDialog";
import { UdpDialog } from "./UdpDialog";

let root: HTMLElement | null = null;

async function show(node: ComponentChild) {
  root = document.createElement("div");
  document.body.appendChild(root);
  await act(() => render(node, root!));
}

afterEach(() => {
  if (root) render(null, root);
  root?.remove();
  root = null;
});

/** A save action whose answer the test gives later; `sent` records each call's arguments. */
function pendingSave<A extends unknown[]>() {
  const sent: A[] = [];
  const answers: { resolve: () => void; reject: (e: unknown) => void }[] = [];
  const save = (...args: A) => {
    sent.push(args);
    return new Promise<void>((resolve, reject) => answers.push({ resolve, reject }));
  };
  return { sent, answers, save };
}

const field = (label: string) => document.querySelector<HTMLInputElement>(`[aria-label="${label}"]`)!;
const byText = (text: string) =>
  Array.from(document.querySelectorAll<HTMLElement>("button, p, span")).find((e) => e.textContent === text);
const button = (text: string) =>
  Array.from(document.querySelectorAll<HTMLButtonElement>("button")).find((b) => b.textContent?.trim() === text);

async function type(input: HTMLInputElement | HTMLSelectElement, value: string) {
  await act(() => {
    input.value = value;
    input.dispatchEvent(new Event(input instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
  });
}
async function submit() {
  await act(() => {
    document.querySelector("form")!.requestSubmit();
  });
}
async function press(b: HTMLElement | undefined) {
  expect(b).toBeDefined();
  await act(() => b!.click());
}
const settled = () => act(async () => await new Promise((r) => setTimeout(r, 0)));

describe("decode listener dialog", () => {
  it("opens on 127.0.0.1:2238 with its preset on, filters typing and warns live", async () => {
    const { sent, save } = pendingSave<[string | null, number | null]>();
    await show(<UdpDialog host={null} port={null} onSave={save} onClose={() => {}} />);
    expect(field("IP address").value).toBe("127.0.0.1");
    expect(field("Port").value).toBe("2238");
    expect(button("This PC only")!.dataset.on).toBe("true");
    expect(byText("The decoder runs on this PC: send to 127.0.0.1.")).toBeDefined();
    expect(button("Stop listening")).toBeUndefined();
    expect(document.activeElement).toBe(field("IP address"));

    await type(field("IP address"), "22a4.0.0.1 ");
    expect(field("IP address").value).toBe("224.0.0.1");
    expect(button("Multicast")!.dataset.on).toBe("true");
    expect(document.body.textContent).toContain(
      "WSJT-X multicast group: several programs can listen to the same group and port. Set the decoder's UDP server to 224.0.0.1.",
    );
    expect(byText("The decoder runs on this PC: send to 127.0.0.1.")).toBeUndefined();

    await type(field("IP address"), "224.0.0");
    expect(byText("That is not a complete IPv4 address.")).toBeDefined();
    expect(button("Save")!.disabled).toBe(true);
    await submit();
    expect(sent).toEqual([]);

    await type(field("IP address"), "0.0.0.0");
    await type(field("Port"), "8x0");
    expect(field("Port").value).toBe("80");
    expect(byText("The port must be 1024 to 65535.")).toBeDefined();
    expect(button("Save")!.disabled).toBe(true);
    await type(field("Port"), "2240");
    expect(button("Save")!.disabled).toBe(false);
    await submit();
    expect(sent).toEqual([["0.0.0.0", 2240]]);
  });

  it("keeps the fields after a refusal, closes after success, and stops listening with nulls", async () => {
    const { sent, answers, save } = pendingSave<[string | null, number | null]>();
    let closed = 0;
    await show(<UdpDialog host="127.0.0.1" port={2237} onSave={save} onClose={() => closed++} />);
    expect(field("Port").value).toBe("2237");
    await submit();
    expect(button("Save")!.disabled).toBe(true);
    expect(button("Stop listening")!.disabled).toBe(true);
    await submit();
    expect(sent).toHaveLength(1);
    await act(() => answers[0].reject("Use a UDP port from 1024 to 65535 (the usual is 2237). <b>x</b>"));
    await settled();
    expect(document.querySelector(".dlg-box")!.textContent).toBe("Use a UDP port from 1024 to 65535 (the usual is 2237). <b>x</b>");
    expect(document.querySelector(".dlg-box b")).toBeNull();
    expect(field("Port").value).toBe("2237");
    expect(closed).toBe(0);

    await press(button("Stop listening"));
    expect(sent.at(-1)).toEqual([null, null]);
    await act(() => answers[1].resolve());
    await settled();
    expect(closed).toBe(1);
  });
});

describe("MeshCore dialog", () => {
  it("starts with messages on and port 5000 for a first set-up; checks the address", async () => {
    const { sent, save } = pendingSave<[string | null, number | null, boolean]>();
    await show(<MeshcoreDialog host={null} port={null} readMessages onSave={save} onClose={() => {}} />);
    expect(field("Port").value).toBe("5000");
    expect(document.querySelector<HTMLInputElement>('input[type="checkbox"]')!.checked).toBe(true);
    expect(button("Disconnect")).toBeUndefined();
    expect(button("Save")!.disabled).toBe(true);

    for (const bad of ["-radio", "radio-"]) {
      await type(field("Radio address"), bad);
      expect(byText("That does not look like an address or host name.")).toBeDefined();
      expect(button("Save")!.disabled).toBe(true);
    }
    await type(field("Radio address"), " compan ion ");
    expect(field("Radio address").value).toBe("companion");
    expect(byText("That does not look like an address or host name.")).toBeUndefined();
    await type(field("Port"), "0");
    expect(button("Save")!.disabled).toBe(true);
    expect(document.querySelectorAll(".dlg-warn")).toHaveLength(0);
    await type(field("Port"), "50a01");
    expect(field("Port").value).toBe("5001");
    await submit();
    expect(sent).toEqual([["companion", 5001, true]]);
  });

  it("disconnects with null host and port and the check box as it stands", async () => {
    const { sent, save } = pendingSave<[string | null, number | null, boolean]>();
    await show(<MeshcoreDialog host="192.168.1.60" port={5000} readMessages={false} onSave={save} onClose={() => {}} />);
    const box = document.querySelector<HTMLInputElement>('input[type="checkbox"]')!;
    expect(box.checked).toBe(false);
    await act(() => box.click());
    await press(button("Disconnect"));
    expect(sent).toEqual([[null, null, true]]);
  });
});

describe("FTM-400 dialog", () => {
  const ports: SerialPortEntry[] = [
    { name: "/dev/ttyUSB0", description: "FT232R <i>USB</i>" },
    { name: "/dev/ttyS0", description: "" },
  ];

  it("puts the first port found into an empty field, offers chips, saves port and speed", async () => {
    const { sent, save } = pendingSave<[string | null, number | null]>();
    let listed = 0;
    await show(
      <Ftm400Dialog
        port={null}
        baud={null}
        listPorts={() => {
          listed++;
          return Promise.resolve(ports);
        }}
        onSave={save}
        onClose={() => {}}
      />,
    );
    await settled();
    expect(listed).toBe(1);
    expect(field("Serial port").value).toBe("/dev/ttyUSB0");
    expect(field("Serial port").placeholder).toBe("Serial port, for example /dev/ttyUSB0");
    expect(button("/dev/ttyUSB0 · FT232R <i>USB</i>")!.dataset.on).toBe("true");
    expect(button("/dev/ttyS0")!.dataset.on).toBe("false");
    expect(Array.from(document.querySelectorAll("#ftm-ports option")).map((o) => o.getAttribute("value"))).toEqual([
      "/dev/ttyUSB0",
      "/dev/ttyS0",
    ]);
    expect(field("Speed").value).toBe("9600");
    expect(Array.from(field("Speed").querySelectorAll("option")).map((o) => o.textContent)).toEqual([
      "4800", "9600", "19200", "38400", "57600", "115200",
    ]);
    await press(button("/dev/ttyS0"));
    expect(field("Serial port").value).toBe("/dev/ttyS0");
    await type(field("Speed") as unknown as HTMLSelectElement, "38400");
    await submit();
    expect(sent).toEqual([["/dev/ttyS0", 38400]]);
  });

  it("keeps a stored port and an unlisted stored speed; a failed listing shows nothing", async () => {
    const { sent, answers, save } = pendingSave<[string | null, number | null]>();
    await show(
      <Ftm400Dialog port="/dev/ttyACM0" baud={1200} listPorts={() => Promise.reject("no")} onSave={save} onClose={() => {}} />,
    );
    await settled();
    expect(field("Serial port").value).toBe("/dev/ttyACM0");
    expect(document.querySelectorAll(".chip")).toHaveLength(0);
    expect(document.querySelector(".dlg-box")).toBeNull();
    await type(field("Serial port"), "  ");
    expect(button("Save")!.disabled).toBe(true);
    await type(field("Serial port"), "/dev/ttyACM0");
    await submit();
    await act(() => answers[0].reject("Could not save settings.json: disk full"));
    await settled();
    expect(document.querySelector(".dlg-box")!.textContent).toBe("Could not save settings.json: disk full");
    await press(button("Stop reading"));
    expect(sent).toEqual([["/dev/ttyACM0", 1200], [null, null]]);
  });
});

describe("radio dialog", () => {
  const udpRadio: RadioConfig = { id: "ft710", name: "FT-710", source: { kind: "udp", port: 2240 }, enabled: false };

  it("edits a UDP radio, switches it to OmniRig and saves it enabled with the rig", async () => {
    const { sent, save } = pendingSave<[RadioConfig]>();
    await show(<RadioDialog stored={udpRadio} onSave={save} onClose={() => {}} />);
    expect(document.querySelector('[role="dialog"]')!.getAttribute("aria-label")).toBe("Edit radio");
    const selects = () => Array.from(document.querySelectorAll<HTMLSelectElement>("select"));
    expect(selects()[0].value).toBe("udp");
    expect(document.querySelectorAll("input")[1].value).toBe("2240");
    await type(selects()[0], "omnirig");
    await type(selects()[1], "2");
    await submit();
    expect(sent).toEqual([[{ id: "ft710", name: "FT-710", source: { kind: "omnirig", rig: 2 }, enabled: true }]]);
  });

  it.each([
    ["Linux", linuxWords, "OmniRig (needs Windows)", { kind: "udp", port: 2237 }],
    ["Windows", windowsWords, "OmniRig (Windows)", { kind: "omnirig", rig: 1 }],
  ] as const)("a new radio on %s starts on the reader that works there", async (_, words, omnirigText, source) => {
    const { sent, save } = pendingSave<[RadioConfig]>();
    await show(<RadioDialog stored={null} words={words} onSave={save} onClose={() => {}} />);
    const reader = document.querySelector("select")!;
    expect(reader.value).toBe(source.kind);
    expect(Array.from(reader.options).map((o) => [o.value, o.textContent])).toEqual([
      ["omnirig", omnirigText],
      ["udp", "UDP messages from a program"],
    ]);
    await type(document.querySelector("input")!, "FT-710");
    await submit();
    expect(sent).toEqual([[{ id: "", name: "FT-710", source, enabled: true }]]);
  });

  it("opens a stored OmniRig radio on OmniRig with its rig, also on Linux", async () => {
    const omnirigRadio: RadioConfig = { id: "ic7300", name: "IC-7300", source: { kind: "omnirig", rig: 2 }, enabled: true };
    await show(<RadioDialog stored={omnirigRadio} words={linuxWords} onSave={() => Promise.resolve()} onClose={() => {}} />);
    const selects = Array.from(document.querySelectorAll<HTMLSelectElement>("select"));
    expect(selects.map((s) => s.value)).toEqual(["omnirig", "2"]);
    expect(selects[0].selectedOptions[0].textContent).toBe("OmniRig (needs Windows)");
  });

  it("refuses a UDP port below 1024 on the page and shows the back end's refusal", async () => {
    const { sent, answers, save } = pendingSave<[RadioConfig]>();
    await show(<RadioDialog stored={null} onSave={save} onClose={() => {}} />);
    const inputs = () => document.querySelectorAll<HTMLInputElement>("input");
    await type(inputs()[0], "  ");
    await type(document.querySelector("select")!, "udp");
    expect(inputs()[1].value).toBe("2237");
    await type(inputs()[1], "80");
    await submit();
    expect(document.querySelector(".dlg-box")!.textContent).toBe("The port must be a number from 1024 to 65535.");
    expect(sent).toEqual([]);
    await type(inputs()[1], "2237");
    await submit();
    expect(sent).toEqual([[{ id: "", name: "", source: { kind: "udp", port: 2237 }, enabled: true }]]);
    expect(button("Saving…")!.disabled).toBe(true);
    await act(() => answers[0].reject("Give the radio a name."));
    await settled();
    expect(document.querySelector(".dlg-box")!.textContent).toBe("Give the radio a name.");
    expect(button("Save radio")!.disabled).toBe(false);
  });
});

describe("QRZ dialog", () => {
  const intro = () => document.querySelector(".dlg-intro")!.textContent!.replace(/\s+/g, " ");

  it.each([
    ["Linux", "/home/you/.config/com.zav.harnwick/settings.json", linuxWords, "(plain text, in /home/you/.config/com.zav.harnwick)"],
    ["Linux", "/srv/cfg dir/com.zav.harnwick/settings.json", linuxWords, "(plain text, in /srv/cfg dir/com.zav.harnwick)"],
    ["Linux", "settings.json", linuxWords, "(plain text, in the program's settings folder)"],
    [
      "Windows",
      "C:\\Users\\you\\AppData\\Roaming\\com.zav.harnwick\\settings.json",
      windowsWords,
      "(plain text, in your user profile)",
    ],
  ] as const)("on %s names where %s is kept", async (_, settingsPath, words, place) => {
    await show(<QrzDialog user={null} settingsPath={settingsPath} words={words} onSave={() => new Promise(() => {})} onClose={() => {}} />);
    expect(intro()).toContain(`The login is kept in this PC's settings.json ${place} and is only sent to QRZ.`);
  });

  it("names the unreachable QRZ once when the saved login cannot be tested", async () => {
    const { sent, answers, save } = pendingSave<[string, string]>();
    const ask = (user: string, password: string) => save(user, password).then(() => answer);
    let answer: QrzResult = { status: "error", message: "Could not reach QRZ: Could not resolve host: xmldata.qrz.com" };
    await show(<QrzDialog user={null} settingsPath="/home/you/.config/com.zav.harnwick/settings.json" onSave={ask} onClose={() => {}} />);
    await type(field("QRZ user name"), "GM4QXZ");
    await type(field("QRZ password"), "secret");
    await submit();
    expect(sent).toEqual([["GM4QXZ", "secret"]]);
    await act(() => answers[0].resolve());
    await settled();
    expect(document.querySelector(".dlg-box")!.textContent).toBe(
      "Saved, but could not reach QRZ: Could not resolve host: xmldata.qrz.com",
    );

    answer = { status: "error", message: "QRZ answered HTTP 503" };
    await submit();
    await act(() => answers[1].resolve());
    await settled();
    expect(document.querySelector(".dlg-box")!.textContent).toBe("Saved, but could not reach QRZ: QRZ answered HTTP 503");
  });
});
