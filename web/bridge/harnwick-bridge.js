// The command bridge the desktop shell injects at document start, into the top frame only,
// before the page's own script runs. It defines `window.__harnwick` (see src/bridge.ts):
//
//   invoke(name, args)       posts {"cmd": name, "args": args} as JSON text to the script
//                            message handler "harnwick" (registered with a reply). The shell
//                            replies with the command's answer as JSON text, or fails the
//                            message with the command's error text.
//   listen(event, handler)   keeps the handler under a new listener number.
//   unlisten(event, id)      drops it.
//
// Events: the shell calls `window.__harnwick.__emit(name, payloadJson)` on its UI thread,
// passing the event name and the record's JSON text as arguments (never spliced into script).
(() => {
  "use strict";
  if (window.top !== window || window.__harnwick) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers.harnwick;
  if (!port) return;

  const listeners = new Map();
  let nextId = 1;

  const bridge = {
    invoke(name, args) {
      let message;
      try {
        message = JSON.stringify({ cmd: String(name), args: args == null ? {} : args });
      } catch (e) {
        return Promise.reject(String(e && e.message ? e.message : e));
      }
      return port.postMessage(message).then(
        (reply) => (typeof reply === "string" ? JSON.parse(reply) : reply),
        (err) => {
          throw err && typeof err.message === "string" ? err.message : String(err);
        },
      );
    },
    listen(event, handler) {
      const id = nextId++;
      listeners.set(id, { event: String(event), handler });
      return Promise.resolve(id);
    },
    unlisten(event, id) {
      listeners.delete(id);
      return Promise.resolve();
    },
  };
  Object.defineProperty(bridge, "__emit", {
    value(event, payloadJson) {
      let payload;
      try {
        payload = typeof payloadJson === "string" ? JSON.parse(payloadJson) : payloadJson;
      } catch {
        return;
      }
      for (const [id, l] of Array.from(listeners)) {
        if (l.event !== event) continue;
        try {
          l.handler({ event, id, payload });
        } catch {
          // One listener's failure does not stop the others.
        }
      }
    },
  });
  Object.defineProperty(window, "__harnwick", { value: Object.freeze(bridge), writable: false, configurable: false });
})();
