// The three looks of the page. The name sits in the root element's data-theme attribute and
// in local storage; the stylesheet does the rest.

import { readStored, writeStored } from "../storage";

export type Theme = "dark" | "light" | "neon";
export const THEMES: readonly Theme[] = ["dark", "light", "neon"];
export const THEME_KEY = "zav-theme";

/** A stored text as a theme: only the three exact names count, anything else is "dark". */
export function parseTheme(text: string | null | undefined): Theme {
  return text === "dark" || text === "light" || text === "neon" ? text : "dark";
}

export function loadTheme(): Theme {
  return parseTheme(readStored(THEME_KEY));
}

/** Sets the root element's attribute and stores the name (a failed write is ignored). */
export function applyTheme(theme: Theme): void {
  try {
    document.documentElement.setAttribute("data-theme", theme);
  } catch {
    // No document (tests).
  }
  writeStored(THEME_KEY, theme);
}
