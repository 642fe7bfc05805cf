// The page's only way to the back end: the command bridge that the desktop shell puts into
// every page it shows, before the page's own script runs.
//
// The bridge object is `window.__harnwick`:
//
//   interface HarnwickBridge {
//     // Hands the command name and its argument object to the program's command dispatcher.
//     // Resolves with the command's answer (the parsed JSON value), rejects with the
//     // command's error (a complete sentence, as a string).
//     invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
//     // Asks the shell to pass every event of that name to `handler`, called with
//     // { event: name, id: listenerNumber, payload: record }. Resolves with the listener
//     // number the registration got.
//     listen(event: string, handler: (e: BridgeEvent) => void): Promise<number>;
//     // Drops the listener of that event and number.
//     unlisten(event: string, id: number): Promise<void>;
//   }
//
// How the shell fills it in is its own business; web/bridge/harnwick-bridge.js is the script
// for the WebKitGTK shell (commands go out by postMessage to a message handler with replies;
// events come in through `__harnwick.__emit(name, payloadJson)`).
//
// `insideShell()` is the one test for running inside the desktop shell; everything that would
// call a command tests it first where needed.

export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export interface HarnwickBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: BridgeEvent) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
}

declare global {
  interface Window {
    __harnwick?: HarnwickBridge;
  }
}

function bridge(): HarnwickBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__harnwick;
}

/** True when the shell's bridge object is present on the page's window. */
export function insideShell(): boolean {
  return bridge() != null;
}

/** Calls a command of the back end; rejects with the command's error. */
export function invokeCommand<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject("The desktop program is not connected.");
  try {
    return Promise.resolve(b.invoke(name, args)) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

export type Unlisten = () => Promise<void>;

/**
 * Passes every event of that name to `handler` (with the event object whose `payload` is the
 * record). Gives a promise of the unlisten action: that takes the handler off the page's side
 * at once, then asks the shell to drop the listener.
 */
export async function listenEvent<T>(name: string, handler: (e: BridgeEvent<T>) => void): Promise<Unlisten> {
  const b = bridge();
  if (!b) throw "The desktop program is not connected.";
  let active = true;
  const id = await b.listen(name, (e) => {
    if (active) handler(e as BridgeEvent<T>);
  });
  return async () => {
    if (!active) return;
    active = false;
    await b.unlisten(name, id);
  };
}

/** The text to show for a failed command: the back end's sentence as it stands. */
export function errorText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  if (e && typeof e === "object" && "message" in e && typeof (e as { message: unknown }).message === "string") {
    return (e as { message: string }).message;
  }
  try {
    return JSON.stringify(e) ?? String(e);
  } catch {
    return String(e);
  }
}
