// Small pieces the dialogs share: a labelled field block, the message box, the button row and
// the guard that drops answers arriving after a dialog closed.

import type { ComponentChildren } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { digitsOnly } from "./forms";
import { WholeNames } from "../shared/WholeNames";

/**
 * A labelled block: a small upper-case label above the field and a dim hint under it (its names,
 * such as pi-star.local, never broken at a line's end).
 */
export function LabelledField({ label, hint, children }: { label: string; hint?: string; children: ComponentChildren }) {
  return (
    <label class="dlg-block">
      <span class="small-label">{label}</span>
      {children}
      {hint && (
        <span class="dlg-hint">
          <WholeNames text={hint} />
        </span>
      )}
    </label>
  );
}

/** A message box in one tone; the text is shown exactly as given. */
export function MessageBox({ tone, text }: { tone: "ok" | "bad" | "warn"; text: string }) {
  return (
    <p class="dlg-box" data-tone={tone} role={tone === "bad" ? "alert" : "status"}>
      {text}
    </p>
  );
}

/**
 * The right-aligned button row; `left` goes to the far left. When they do not fit on one line,
 * the right-hand buttons go together onto the next.
 */
export function ButtonRow({ left, children }: { left?: ComponentChildren; children: ComponentChildren }) {
  return (
    <div class="dlg-buttons">
      {left && <span class="dlg-left">{left}</span>}
      <span class="dlg-right">{children}</span>
    </div>
  );
}

/** A flag that turns false when the component goes away, so late answers change nothing. */
export function useAlive(): { readonly current: boolean } {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  return alive;
}

/** An input handler that keeps only what `keep` lets through, also in the field itself. */
export function filteredInput(keep: (text: string) => string, set: (text: string) => void) {
  return (e: { currentTarget: HTMLInputElement }) => {
    const field = e.currentTarget;
    const text = keep(field.value);
    if (field.value !== text) field.value = text;
    set(text);
  };
}

/**
 * Runs one save of a device dialog: busy on and error cleared, then on success the dialog
 * closes, on a refusal its text is shown and busy goes off (nothing when the dialog is gone).
 */
export function runSave(
  save: () => Promise<unknown>,
  ui: { alive: { readonly current: boolean }; setBusy: (b: boolean) => void; setError: (e: string | null) => void; onDone: () => void },
  errorText: (e: unknown) => string,
): void {
  ui.setBusy(true);
  ui.setError(null);
  save().then(
    () => {
      if (ui.alive.current) ui.onDone();
    },
    (err) => {
      if (!ui.alive.current) return;
      ui.setError(errorText(err));
      ui.setBusy(false);
    },
  );
}

export interface FormButtonsProps {
  /** The ghost button at the far left (switching the device off, removing, ...), when shown. */
  left?: { label: string; onClick: () => void; disabled?: boolean } | null;
  cancelLabel?: string;
  onCancel: () => void;
  /** The submit button's text and whether it can be pressed. */
  submitLabel: string;
  submitDisabled: boolean;
}

/** The form's button row: an optional ghost button at the far left, "Cancel" and the submit button. */
export function FormButtons({ left, cancelLabel = "Cancel", onCancel, submitLabel, submitDisabled }: FormButtonsProps) {
  return (
    <ButtonRow
      left={
        left && (
          <button type="button" class="btn btn-ghost" disabled={left.disabled} onClick={left.onClick}>
            {left.label}
          </button>
        )
      }
    >
      <button type="button" class="btn btn-ghost" onClick={onCancel}>
        {cancelLabel}
      </button>
      <button type="submit" class="btn btn-primary" disabled={submitDisabled}>
        {submitLabel}
      </button>
    </ButtonRow>
  );
}

/**
 * The least width of a monospace field that shows `placeholder` whole: one figure's width per
 * letter and one more (for the page's letter spacing), its side padding and border; never more
 * than its row. With `dlg-row-wrap` the fields after it then go onto the next line.
 */
export function placeholderRoom(placeholder: string): string {
  return `min(100%, calc(${placeholder.length + 1}ch + 1.5rem + 2px))`;
}

export interface AddressPortRowProps {
  /** The address field's accessible name and placeholder. */
  label: string;
  placeholder: string;
  address: string;
  /** Keeps the characters the address may hold. */
  keep: (text: string) => string;
  setAddress: (text: string) => void;
  port: string;
  setPort: (text: string) => void;
  portWidth: string;
}

/**
 * One row: the address field, focused on open, filling the row, and a digits-only port field,
 * which goes onto the next line when the address field would not show its placeholder whole.
 */
export function AddressPortRow(p: AddressPortRowProps) {
  return (
    <div class="dlg-row dlg-row-wrap">
      <input
        class="dlg-field dlg-mono dlg-grow"
        style={{ minWidth: placeholderRoom(p.placeholder) }}
        data-autofocus
        aria-label={p.label}
        placeholder={p.placeholder}
        value={p.address}
        onInput={filteredInput(p.keep, p.setAddress)}
      />
      <input
        class="dlg-field dlg-mono"
        style={{ width: p.portWidth, flex: "none" }}
        aria-label="Port"
        placeholder="Port"
        inputMode="numeric"
        value={p.port}
        onInput={filteredInput(digitsOnly, p.setPort)}
      />
    </div>
  );
}
