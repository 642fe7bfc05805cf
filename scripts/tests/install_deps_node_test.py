#!/usr/bin/python3
"""scripts/install-deps looks at the version of the node it will use and stops, saying why, when
the page's tools cannot run on it. Every program it could install with or download through
(apt-get, npm, dpkg-query) is a stand-in here that only notes its call: the test installs nothing
and reaches no network, whoever runs it."""
import json
import os
import re
import signal
import subprocess
import tempfile
import unittest

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(TOP, "scripts", "install-deps")
LOCK_FILES = [os.path.join(TOP, "web", "package-lock.json"),
              os.path.join(TOP, "hotspot-link", "tests", "meshcore", "js", "package-lock.json")]
LIMIT_S = 30

NEEDED = "v20.19.0 or a later v20, v22.13.0 or a later v22, or v24.0.0 or newer"
TOO_OLD = ("install-deps: Node.js {} is too old: the page's tools need " + NEEDED +
           ", and Debian 12's own nodejs package is too old; install a newer Node.js first.\n")
UNSUPPORTED = ("install-deps: Node.js {} is not supported by the page's tools, which need " + NEEDED +
               "; install one of those first.\n")


def parse_version(text):
    """(major, minor, patch) of "v20", "13.7" or "20.19.0"; missing parts are 0, and so is "x"."""
    parts = [int(p) if p.isdigit() else 0 for p in text.lstrip("v").split(".")]
    return tuple((parts + [0, 0, 0])[:3]), len(parts)


def satisfies(version, range_text):
    """Whether `version` (a tuple) meets an npm engines range of the forms the lock files use:
    alternatives joined by "||", each a list of ">=X", ">X", "<X", "<=X", "^X", "~X" or a bare X."""
    for alternative in range_text.split("||"):
        comparators = re.findall(r"(>=|<=|>|<|\^|~|=)?\s*(v?[0-9x.]+)", alternative)
        if comparators and all(meets(version, op, text) for op, text in comparators):
            return True
    return False


def meets(version, op, text):
    low, given = parse_version(text)
    if op == ">=":
        return version >= low
    if op == ">":
        return version > low
    if op == "<":
        return version < low
    if op == "<=":
        return version <= low
    if op == "^":
        top = next(i for i, part in enumerate(low) if part != 0 or i == 2)
        high = low[:top] + (low[top] + 1,) + (0,) * (2 - top)
        return low <= version < high
    if op == "~" or op in ("", "=") and given < 3:
        high = (low[0] + 1, 0, 0) if given == 1 else (low[0], low[1] + 1, 0)
        return low <= version < high
    return version == low


def locked_node_ranges():
    """Every Node.js range that a package in the lock files declares."""
    ranges = set()
    for lock in LOCK_FILES:
        with open(lock) as f:
            for name, package in json.load(f).get("packages", {}).items():
                engines = package.get("engines")
                if name and isinstance(engines, dict) and "node" in engines:
                    ranges.add(engines["node"])
    return ranges


class InstallDepsNodeVersion(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.bin = os.path.join(tmp.name, "bin")
        self.calls = os.path.join(tmp.name, "calls")
        os.mkdir(self.bin)
        # Every package counts as installed; apt-get and npm note their call and fail, so nothing
        # after them runs.
        self.stand_in("dpkg-query", "printf 'install ok installed'\n")
        for name in ("apt-get", "npm"):
            self.stand_in(name, f'echo "{name} $*" >> "{self.calls}"\nexit 3\n')

    def stand_in(self, name, body):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)

    def run_with_node(self, version_line):
        """(status, stderr, calls) of install-deps with a node that answers `version_line`."""
        self.stand_in("node", f"printf '%s\\n' '{version_line}'\n")
        if os.path.exists(self.calls):
            os.remove(self.calls)
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
        p = subprocess.Popen([SCRIPT], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env=env, start_new_session=True)
        try:
            _, err = p.communicate(timeout=LIMIT_S)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.communicate()
            self.fail(f"install-deps with node {version_line} still ran after {LIMIT_S} s")
        calls = open(self.calls).read() if os.path.exists(self.calls) else ""
        return p.returncode, err, calls

    def test_debian_12_node_stops_it_with_one_sentence_before_anything_is_installed(self):
        status, err, calls = self.run_with_node("v18.20.4")
        self.assertEqual((status, err, calls), (1, TOO_OLD.format("v18.20.4"), ""))

    def test_versions_on_both_sides_of_what_the_tools_accept(self):
        too_old = ["v18.20.4", "v20.0.0", "v20.18.9", "v22.0.0", "v22.12.0", "v22.12.9", "v16.20.2"]
        unsupported = ["v21.0.0", "v21.7.3", "v23.0.0", "v23.5.0", "v23.11.1"]
        enough = ["v20.19.0", "v20.20.2", "v22.13.0", "v22.22.1", "v24.0.0", "v24.4.1", "v100.0.0",
                  "v20.019.0"]
        for refused, sentence in ((too_old, TOO_OLD), (unsupported, UNSUPPORTED)):
            for version in refused:
                with self.subTest(node=version):
                    status, err, calls = self.run_with_node(version)
                    self.assertEqual((status, err, calls), (1, sentence.format(version), ""))
        for version in enough:
            with self.subTest(node=version):
                status, err, calls = self.run_with_node(version)
                self.assertNotIn("Node.js", err)
                # Past the check it goes on: no package is missing, and npm runs only where the
                # page's packages are not yet installed as locked.
                self.assertNotIn("apt-get", calls)
                self.assertIn(status, (0, 3), err)
                if status == 3:
                    self.assertTrue(calls.startswith("npm ci "), calls)

    def test_it_accepts_exactly_the_versions_every_locked_package_allows(self):
        ranges = locked_node_ranges()
        self.assertIn("^20.19.0 || ^22.13.0 || >=24.0.0", ranges)  # jsdom's: the lock files were read
        probes = [(major, minor, 0) for major in range(16, 27) for minor in (0, 11, 12, 13, 18, 19, 20, 99)]
        for version in probes:
            allowed = all(satisfies(version, r) for r in ranges)
            text = "v%d.%d.%d" % version
            with self.subTest(node=text, allowed=allowed):
                status, err, _ = self.run_with_node(text)
                if allowed:
                    self.assertNotIn("Node.js", err)
                else:
                    self.assertEqual(status, 1, err)
                    self.assertIn(f"Node.js {text} is", err)

    def test_the_range_reader_reads_the_forms_the_lock_files_use(self):
        cases = [("^20.19.0 || ^22.13.0 || >=24.0.0", (22, 12, 9), False),
                 ("^20.19.0 || ^22.13.0 || >=24.0.0", (23, 5, 0), False),
                 ("^20.19.0 || ^22.13.0 || >=24.0.0", (20, 19, 0), True),
                 ("^20.19.0 || ^22.13.0 || >=23.5.0", (23, 5, 0), True),
                 ("20 || >=22", (21, 99, 0), False),
                 ("20 || >=22", (20, 99, 0), True),
                 (">= 20", (20, 0, 0), True),
                 (">=v12.22.7", (12, 22, 6), False),
                 ("^10 || ^12 || ^13.7 || ^14 || >=15.0.1", (13, 6, 0), False),
                 ("^10 || ^12 || ^13.7 || ^14 || >=15.0.1", (13, 7, 0), True),
                 ("^18 || ^20 || >= 21", (19, 0, 0), False)]
        for range_text, version, expected in cases:
            with self.subTest(range=range_text, node=version):
                self.assertEqual(satisfies(version, range_text), expected)

    def test_a_version_that_cannot_be_read_stops_it(self):
        for line in ("", "node: command not usable", "20.19.0"):
            with self.subTest(output=line):
                status, err, calls = self.run_with_node(line)
                self.assertEqual((status, calls), (1, ""))
                self.assertTrue(err.startswith("install-deps: the version of Node.js cannot be told"), err)
                self.assertEqual(err.count("\n"), 1, err)


if __name__ == "__main__":
    unittest.main()
