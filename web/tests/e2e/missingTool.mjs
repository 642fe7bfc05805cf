// Suites that need an outside program that scripts/install-deps installs (Debian's Chromium).
// Run by hand, a suite whose program is missing is skipped, naming it: it prints the skip line
// (scripts/list-skips reads the reason there) and ends with status 77, which CTest takes for a
// skip. Run by scripts/test (which sets HARNWICK_REQUIRE_TOOLS=1), it fails instead, naming it: a
// broken install step must not hide the browser suites behind skips.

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

/** The exit status of a suite's process that skipped: CTest's SKIP_RETURN_CODE (cmake/harnwick.cmake). */
export const SKIPPED_STATUS = 77;

/**
 * The status a skipped suite's process ends with: SKIPPED_STATUS, or 0 under `node --test` (which
 * marks the process it runs a file in with NODE_TEST_CONTEXT), whose runner would take any other
 * status for a failure of the file.
 */
export function skippedStatus(env = process.env) {
  return env.NODE_TEST_CONTEXT ? 0 : SKIPPED_STATUS;
}

/**
 * Ends the suite's process for a missing program. Call it before any test is registered, so that
 * nothing can have failed yet: throws (a failed suite) when tools are required, else prints the
 * skip line and exits with skippedStatus().
 */
export function skipSuiteForMissingTool(tool, detail = "") {
  const text = missingToolText(tool, detail);
  if (toolsRequired()) {
    throw new Error(`${text} (scripts/install-deps installs it; HARNWICK_REQUIRE_TOOLS is set)`);
  }
  console.log(`[  SKIPPED ] ${text}`);
  process.exit(skippedStatus());
}
