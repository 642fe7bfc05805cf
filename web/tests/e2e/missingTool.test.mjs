// A suite whose outside program is missing: skipped when run by hand, failed when scripts/test
// requires every tool; either way the program is named.

import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";

const helper = new URL("./missingTool.mjs", import.meta.url).href;

/** A suite's process that finds "frobnicator" missing, with HARNWICK_REQUIRE_TOOLS = `value`. */
function runSuiteMissingATool(value) {
  const env = { ...process.env };
  delete env.HARNWICK_REQUIRE_TOOLS;
  if (value !== undefined) env.HARNWICK_REQUIRE_TOOLS = value;
  const script =
    `const { skipSuiteForMissingTool } = await import(${JSON.stringify(helper)});` +
    `skipSuiteForMissingTool("frobnicator", "/usr/bin/frobnicator is not there");` +
    `console.log("the suite went on");`;
  return spawnSync(process.execPath, ["--input-type=module", "-e", script], { env, encoding: "utf8" });
}

test("a missing tool skips the suite by hand and fails it when tools are required", () => {
  for (const [value, required] of [
    [undefined, false],
    ["", false],
    ["0", false],
    ["1", true],
  ]) {
    const run = runSuiteMissingATool(value);
    const label = `HARNWICK_REQUIRE_TOOLS=${value}`;
    const named = "missing tool: frobnicator: /usr/bin/frobnicator is not there";
    // Compared here, not by assert: CTest would take the skip line in a failure report for a skip.
    const skipLine = run.stdout === `[  SKIPPED ] ${named}\n`;
    if (required) {
      assert.notEqual(run.status, 0, label);
      assert.ok(run.stderr.includes(named), `${label}: the failure names the tool`);
      assert.ok(run.stdout === "", `${label}: nothing on standard output`);
    } else {
      assert.equal(run.status, 0, label);
      assert.ok(skipLine, `${label}: the skip line and nothing else`);
    }
  }
});
