#!/usr/bin/python3
"""scripts/list-skips on CTest results shaped as `ctest --output-junit` writes them."""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_loader = importlib.machinery.SourceFileLoader("list_skips", os.path.join(HERE, "..", "list-skips"))
_spec = importlib.util.spec_from_loader("list_skips", _loader)
list_skips = importlib.util.module_from_spec(_spec)
_loader.exec_module(list_skips)

RESULTS = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="5" failures="1" disabled="0" skipped="3">
  <testcase name="Passing.Test" classname="Passing.Test" time="0.1" status="run">
    <system-out>[ RUN      ] Passing.Test
[       OK ] Passing.Test (1 ms)
</system-out>
  </testcase>
  <testcase name="UdpMulticast.TwoListenersHearOneGroup" classname="x" time="0.2" status="notrun">
    <skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
    <system-out>[ RUN      ] UdpMulticast.TwoListenersHearOneGroup
../../hotspot-link/tests/decodes/udp_multicast_e2e_test.cpp:68: Skipped
no network namespace here: unshare: unshare failed:
Operation not permitted

[  SKIPPED ] UdpMulticast.TwoListenersHearOneGroup (0 ms)
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] UdpMulticast.TwoListenersHearOneGroup
</system-out>
  </testcase>
  <testcase name="Failing.Test" classname="Failing.Test" time="0.1" status="fail">
    <failure message="Failed"/>
    <system-out>../../x_test.cpp:3: Failure
missing tool: socat (scripts/install-deps installs it; HARNWICK_REQUIRE_TOOLS is set)
[  FAILED  ] Failing.Test (0 ms)
</system-out>
  </testcase>
  <testcase name="web.e2e.shell" classname="web.e2e.shell" time="3" status="notrun">
    <skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
    <system-out>TAP version 13
# [  SKIPPED ] missing tool: chromium: /usr/bin/chromium is missing or cannot be run
ok 1 - tests/e2e/shell.test.mjs
</system-out>
  </testcase>
  <testcase name="quiet" classname="quiet" time="0" status="notrun">
    <skipped message="SKIP_RETURN_CODE=77"/>
  </testcase>
</testsuite>
"""


def run_main(path):
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
        status = list_skips.main(["list-skips", path])
    return status, out.getvalue()


class ListSkips(unittest.TestCase):
    def write(self, text):
        fd, path = tempfile.mkstemp(suffix=".xml")
        with os.fdopen(fd, "w") as f:
            f.write(text)
        self.addCleanup(os.remove, path)
        return path

    def test_each_skipped_test_with_the_reason_it_gave(self):
        status, out = run_main(self.write(RESULTS))
        self.assertEqual(status, 0)
        self.assertEqual(
            out,
            "Skipped tests (3):\n"
            "  UdpMulticast.TwoListenersHearOneGroup: no network namespace here: unshare: unshare failed: "
            "Operation not permitted\n"
            "  web.e2e.shell: missing tool: chromium: /usr/bin/chromium is missing or cannot be run\n"
            "  quiet: SKIP_RETURN_CODE=77\n",
        )

    def test_no_skips_and_unreadable_results(self):
        only_passing = RESULTS.split('  <testcase name="UdpMulticast')[0] + "</testsuite>\n"
        self.assertEqual(run_main(self.write(only_passing)), (0, "No test was skipped.\n"))
        self.assertEqual(run_main(self.write("<testsuite>"))[0], 2)
        self.assertEqual(run_main(os.path.join(HERE, "no-such-results.xml"))[0], 2)


if __name__ == "__main__":
    unittest.main()
