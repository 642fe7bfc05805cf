#!/usr/bin/python3
"""scripts/install-deps looks at the version of the node it will use and stops, saying why, when
the page's tools cannot run on it. Every program it could install with or download through
(apt-get, npm, dpkg-query) is a stand-in here that only notes its call: the test installs nothing
and reaches no network, whoever runs it."""
import os
import signal
import subprocess
import tempfile
import unittest

SCRIPT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "install-deps"))
LIMIT_S = 30

TOO_OLD = ("install-deps: Node.js {} is too old: the page's tools need v20.19.0 or a later v20, or v22.13.0 or "
           "newer, and Debian 12's own nodejs package is too old; install a newer Node.js first.\n")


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
        too_old = ["v18.20.4", "v20.0.0", "v20.18.9", "v21.7.3", "v22.0.0", "v22.12.0", "v22.12.9", "v16.20.2"]
        enough = ["v20.19.0", "v20.20.2", "v22.13.0", "v22.22.1", "v23.0.0", "v24.4.1", "v100.0.0",
                  "v20.019.0"]
        for version in too_old:
            with self.subTest(node=version):
                status, err, calls = self.run_with_node(version)
                self.assertEqual((status, err, calls), (1, TOO_OLD.format(version), ""))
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

    def test_a_version_that_cannot_be_read_stops_it(self):
        for line in ("", "node: command not usable", "20.19.0"):
            with self.subTest(output=line):
                status, err, calls = self.run_with_node(line)
                self.assertEqual((status, calls), (1, ""))
                self.assertTrue(err.startswith("install-deps: the version of Node.js cannot be told"), err)
                self.assertEqual(err.count("\n"), 1, err)


if __name__ == "__main__":
    unittest.main()
