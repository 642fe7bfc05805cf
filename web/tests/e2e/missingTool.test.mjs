// A suite whose outside program is missing: skipped when run by hand, failed when scripts/test
// requires every tool; either way the program is named.

import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";

const helper = new URL("./missingTool.mjs", import.meta.url).href;

/**
 * A suite's process that finds "frobnicator" missing, with HARNWICK_REQUIRE_TOOLS = `value`, run
 * by node itself (as CTest runs it) or, with `underTestRunner`, as `node --test` runs a file.
 */
function runSuiteMissingATool(value, underTestRunner = false) {
  const env = { ...process.env };
  delete env.HARNWICK_REQUIRE_TOOLS;
  delete env.NODE_TEST_CONTEXT;
  if (value !== undefined) env.HARNWICK_REQUIRE_TOOLS = value;
  if (underTestRunner) env.NODE_TEST_CONTEXT = "child-v8";
  const script =
    `const { skipSuiteForMissingTool } = await import(${JSON.stringify(helper)});` +
    `skipSuiteForMissingTool("frobnicator", "/usr/bin/frobnicator is not there");` +
    `console.log("the suite went on");`;
  return spawnSync(process.execPath, ["--input-type=module", "-e", script], { env, encoding: "utf8" });
}

// Skipped: status 77, CTest's mark of a skip; under `node --test`, whose runner would take 77 for a
// failure, status 0 with the same line.
test("a missing tool skips the suite by hand and fails it when tools are required", () => {
  for (const [value, required, underTestRunner] of [
    [undefined, false, false],
    ["", false, false],
    ["0", false, false],
    [undefined, false, true],
    ["1", true, false],
    ["1", true, true],
  ]) {
    const run = runSuiteMissingATool(value, underTestRunner);
    const label = `HARNWICK_REQUIRE_TOOLS=${value}${underTestRunner ? " under node --test" : ""}`;
    const named = "missing tool: frobnicator: /usr/bin/frobnicator is not there";
    // Compared here, not by assert: CTest would take the skip line in a failure report for a skip.
    const skipLine = run.stdout === `[  SKIPPED ] ${named}\n`;
    if (required) {
      assert.notEqual(run.status, 0, label);
      assert.ok(run.stderr.includes(named), `${label}: the failure names the tool`);
      assert.ok(run.stdout === "", `${label}: nothing on standard output`);
    } else {
      assert.equal(run.status, underTestRunner ? 0 : 77, label);
      assert.ok(skipLine, `${label}: the skip line and nothing else`);
    }
  }
});
