// The frame every dialog sits in: a dark overlay over the whole window with one card on it.
// A press closes the dialog only when it both starts and ends on the overlay (selecting text in
// a field and letting go outside the card keeps what was typed); Escape and "✕" close it. Tab
// and Shift+Tab go round the card's own controls, and the focus stays inside the dialog while
// it is open: when the control that has it is disabled or goes away, the card takes it.
// The card's content scrolls in an inner box, so that the card's corner brackets, drawn just
// outside its border, never make its content overflow.

import type { ComponentChildren } from "preact";
import { useEffect, useRef } from "preact/hooks";
import "./dialogs.css";

const FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export interface OverlayProps {
  label: string;
  onClose: () => void;
  /** Whether Escape closes it (the key set-up screen ignores Escape). */
  escapeCloses: boolean;
  /** The card's width class. */
  wide?: boolean;
  children: ComponentChildren;
}

/** The overlay and its card, shared by `Modal` and the key set-up screen. */
export function Overlay({ label, onClose, escapeCloses, wide = false, children }: OverlayProps) {
  const card = useRef<HTMLDivElement>(null);
  const pressStartedOnOverlay = useRef(false);
  const pressEndedOnOverlay = useRef(false);

  // The focus goes to the first field (or the card) when the dialog opens and back where it was
  // when it closes. In between it stays in the dialog: a control disabled while it has the focus
  // (a submit going busy) or one that goes away (a form replaced by its result) drops it to the
  // page's body, and another part of the page may move it out; either way the card takes it.
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const el = card.current;
    if (!el) return;
    const overlay = el.parentElement as HTMLElement;
    (el.querySelector<HTMLElement>("[data-autofocus]") ?? el).focus();
    const keep = () => {
      const at = document.activeElement as HTMLElement | null;
      if (at && at !== document.body && overlay.contains(at) && !at.matches(":disabled")) return;
      el.focus({ preventScroll: true });
    };
    const watch = new MutationObserver(keep);
    watch.observe(el, { subtree: true, childList: true, attributes: true, attributeFilter: ["disabled"] });
    const moved = (e: FocusEvent) => {
      if (e.target instanceof Node && !overlay.contains(e.target)) keep();
    };
    document.addEventListener("focusin", moved);
    return () => {
      watch.disconnect();
      document.removeEventListener("focusin", moved);
      if (before && before.isConnected && typeof before.focus === "function") before.focus();
    };
  }, []);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Escape") {
      if (escapeCloses) {
        e.stopPropagation();
        onClose();
      }
      return;
    }
    if (e.key !== "Tab" || !card.current) return;
    const items = Array.from(card.current.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
      (x) => x.offsetParent !== null || x === document.activeElement,
    );
    if (items.length === 0) {
      e.preventDefault();
      return;
    }
    const at = items.indexOf(document.activeElement as HTMLElement);
    const next = e.shiftKey ? (at <= 0 ? items.length - 1 : at - 1) : at < 0 || at === items.length - 1 ? 0 : at + 1;
    e.preventDefault();
    items[next].focus();
  };

  return (
    <div
      class="dlg-overlay"
      role="dialog"
      aria-modal="true"
      aria-label={label}
      onMouseDown={(e) => {
        pressStartedOnOverlay.current = e.target === e.currentTarget;
      }}
      onMouseUp={(e) => {
        pressEndedOnOverlay.current = e.target === e.currentTarget;
      }}
      onClick={(e) => {
        const close = pressStartedOnOverlay.current && pressEndedOnOverlay.current && e.target === e.currentTarget;
        pressStartedOnOverlay.current = false;
        pressEndedOnOverlay.current = false;
        if (close) onClose();
      }}
      onKeyDown={onKeyDown}
    >
      <div ref={card} class={wide ? "card dlg-card dlg-card-wide" : "card dlg-card"} tabIndex={-1}>
        <div class="dlg-scroll">{children}</div>
      </div>
    </div>
  );
}

export interface ModalProps {
  title: string;
  onClose: () => void;
  children: ComponentChildren;
}

/** A dialog with its title, a close button and the body under them. */
export function Modal({ title, onClose, children }: ModalProps) {
  return (
    <Overlay label={title} onClose={onClose} escapeCloses>
      <div class="flex items-center gap-2">
        <h2 class="label flex-1" style={{ fontSize: "1rem" }}>
          {title}
        </h2>
        <button type="button" class="btn btn-ghost px-2" aria-label="Close" onClick={onClose}>
          ✕
        </button>
      </div>
      {children}
    </Overlay>
  );
}
