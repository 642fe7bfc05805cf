#!/usr/bin/python3
"""CTest counts a test as skipped only when it skipped and nothing failed, however its output reads.

A small CTest project, made afresh in a temporary folder, registers GoogleTest cases and node:test
suites with the project's own functions (cmake/harnwick.cmake's harnwick_test and
harnwick_node_suite) and the page's own skip helper (web/tests/e2e/missingTool.mjs). Each case
either fails while its output carries a skip line, or skips for real, or passes; ctest's JUnit
results must say so, and scripts/list-skips must list the real skips with their reasons.

    skip_status_test.py CMAKE CTEST GENERATOR MAKE_PROGRAM CXX NODE
"""
import os
import signal
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LIMIT_S = 240
TOOLS = {}

CASES_CPP = r"""
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

// Skips, and the process then fails at its exit, as a sanitizer's report at exit makes it.
TEST(Cases, SkipsThenFailsAtExit) {
  std::atexit([] { std::_Exit(1); });
  GTEST_SKIP() << "skipped before a failure at exit";
}

class SetUpFails : public testing::Test {
 protected:
  static void SetUpTestSuite() { ADD_FAILURE() << "the suite's set-up failed"; }
};

TEST_F(SetUpFails, Skips) { GTEST_SKIP() << "skipped in a suite whose set-up failed"; }

// Prints a skip line (passing on another program's output, say) and then fails.
TEST(Cases, FailsAfterASkipLineInItsOutput) {
  std::cout << "[  SKIPPED ] missing tool: frobnicator: in a child's output\n";
  FAIL() << "failed";
}

TEST(Cases, SkipsForAMissingTool) { GTEST_SKIP() << "missing tool: frobnicator: not there"; }

TEST(Cases, Passes) { SUCCEED(); }
"""

FAILS_AND_SKIPS_MJS = r"""
import { test } from "node:test";
import assert from "node:assert/strict";

test("needs a missing tool", (t) => {
  console.log("[  SKIPPED ] missing tool: frobnicator: not there");
  t.skip("missing tool: frobnicator");
});

test("fails", () => {
  assert.equal(1, 2);
});
"""

MISSING_TOOL_MJS = """
import {{ skipSuiteForMissingTool }} from {helper};
import {{ test }} from "node:test";

skipSuiteForMissingTool("frobnicator", "/usr/bin/frobnicator is not there");
test("never runs", () => {{}});
"""

PASSES_MJS = """
import { test } from "node:test";

test("passes", () => {});
"""

PROJECT = """
cmake_minimum_required(VERSION 3.25)
project(skip_status CXX)
set(CMAKE_CXX_STANDARD 20)
set(HARNWICK_TESTS ON)
set(HARNWICK_NODE [==[{node}]==])
enable_testing()
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)
include([==[{root}/cmake/harnwick.cmake]==])
harnwick_test(cases SOURCES cases_test.cpp LABELS unit)
foreach(suite fails_and_skips missing_tool passes)
  harnwick_node_suite(suite.${{suite}} ${{CMAKE_CURRENT_SOURCE_DIR}}/${{suite}}.test.mjs
                      WORKING_DIRECTORY ${{CMAKE_CURRENT_SOURCE_DIR}} PROPERTIES LABELS web)
endforeach()
"""


def run(args, cwd, env=None):
    """(status, output) of a command; one still running at the limit is ended and fails the test."""
    p = subprocess.Popen(args, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, start_new_session=True)
    try:
        out, _ = p.communicate(timeout=LIMIT_S)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        raise AssertionError(f"{args[0]} still ran after {LIMIT_S} s:\n{out[-3000:]}")
    return p.returncode, out


class SkipStatus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        src = os.path.join(cls.tmp.name, "src")
        build = os.path.join(cls.tmp.name, "build")
        os.mkdir(src)
        files = {
            "CMakeLists.txt": PROJECT.format(node=TOOLS["node"], root=ROOT),
            "cases_test.cpp": CASES_CPP,
            "fails_and_skips.test.mjs": FAILS_AND_SKIPS_MJS,
            "missing_tool.test.mjs": MISSING_TOOL_MJS.format(
                helper='"' + os.path.join(ROOT, "web", "tests", "e2e", "missingTool.mjs") + '"'),
            "passes.test.mjs": PASSES_MJS,
        }
        for name, text in files.items():
            with open(os.path.join(src, name), "w") as f:
                f.write(text)
        status, out = run([TOOLS["cmake"], "-S", src, "-B", build, "-G", TOOLS["generator"],
                           "-DCMAKE_MAKE_PROGRAM=" + TOOLS["make"], "-DCMAKE_CXX_COMPILER=" + TOOLS["cxx"],
                           "-DCMAKE_BUILD_TYPE=Debug"], cwd=cls.tmp.name)
        if status == 0:
            status, out = run([TOOLS["cmake"], "--build", build, "-j", "2"], cwd=cls.tmp.name)
        if status != 0:
            cls.tmp.cleanup()
            raise AssertionError(f"the small project did not build:\n{out[-3000:]}")
        # Run as by hand: a missing tool is a skip, not a failure.
        env = {k: v for k, v in os.environ.items() if k != "HARNWICK_REQUIRE_TOOLS"}
        cls.results = os.path.join(cls.tmp.name, "results.xml")
        cls.ctest_status, cls.ctest_output = run(
            [TOOLS["ctest"], "--output-junit", cls.results, "--timeout", "60"], cwd=build, env=env)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_a_test_that_fails_is_failed_whatever_its_output_says(self):
        statuses = {case.get("name"): case.get("status") for case in ET.parse(self.results).getroot().iter("testcase")}
        self.assertEqual(statuses, {
            "Cases.SkipsThenFailsAtExit": "fail",
            "SetUpFails.Skips": "fail",
            "Cases.FailsAfterASkipLineInItsOutput": "fail",
            "Cases.SkipsForAMissingTool": "notrun",
            "Cases.Passes": "run",
            "suite.fails_and_skips": "fail",
            "suite.missing_tool": "notrun",
            "suite.passes": "run",
        }, self.ctest_output[-4000:])
        self.assertNotEqual(self.ctest_status, 0)

    def test_list_skips_names_each_real_skip_with_its_reason(self):
        status, out = run([os.path.join(ROOT, "scripts", "list-skips"), self.results], cwd=self.tmp.name)
        self.assertEqual(status, 0, out)
        self.assertEqual(out, "Skipped tests (2):\n"
                              "  Cases.SkipsForAMissingTool: missing tool: frobnicator: not there\n"
                              "  suite.missing_tool: missing tool: frobnicator: /usr/bin/frobnicator is not there\n")


if __name__ == "__main__":
    if len(sys.argv) != 7:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    TOOLS.update(zip(("cmake", "ctest", "generator", "make", "cxx", "node"), sys.argv[1:]))
    unittest.main(argv=sys.argv[:1])
