// Suites that need an outside program that scripts/install-deps installs (Debian's Chromium).
// Run by hand, a suite whose program is missing is skipped, naming it: the line below is what
// CTest takes for a skip. Run by scripts/test (which sets HARNWICK_REQUIRE_TOOLS=1), it fails
// instead, naming it: a broken install step must not hide the browser suites behind skips.

import { accessSync, constants } from "node:fs";

/** True when `file` is there and may be run. */
export function executable(file) {
  try {
    accessSync(file, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

/** True when HARNWICK_REQUIRE_TOOLS is set to anything but "" or "0". */
export function toolsRequired(env = process.env) {
  const value = env.HARNWICK_REQUIRE_TOOLS;
  return value !== undefined && value !== "" && value !== "0";
}

/** "missing tool: TOOL", then ": DETAIL" when there is one. */
export function missingToolText(tool, detail = "") {
  return `missing tool: ${tool}${detail ? `: ${detail}` : ""}`;
}

/**
 * Ends the suite's process for a missing program before any test is registered: throws (a failed
 * suite) when tools are required, else prints the skip line and exits with status 0.
 */
export function skipSuiteForMissingTool(tool, detail = "") {
  const text = missingToolText(tool, detail);
  if (toolsRequired()) {
    throw new Error(`${text} (scripts/install-deps installs it; HARNWICK_REQUIRE_TOOLS is set)`);
  }
  console.log(`[  SKIPPED ] ${text}`);
  process.exit(0);
}
