#!/usr/bin/python3
"""Every script answers --help with its usage and exit status 0, without building or running
anything; one whose arguments are options says an unknown option is an error, with its usage."""
import os
import signal
import subprocess
import unittest

SCRIPTS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
# Scripts whose own arguments are all theirs (the others hand theirs on to ctest).
OWN_ARGUMENTS = ["bench-flood", "bench-memory", "bench-page-cpu", "bench-window", "build-release", "fuzz", "install-deps", "run"]
LIMIT_S = 30


def run(name, *args):
    """(status, stdout, stderr) of one script; a script still running at the limit is ended,
    with everything it started, and counts as a failure."""
    p = subprocess.Popen([os.path.join(SCRIPTS, name), *args], stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = p.communicate(timeout=LIMIT_S)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, err = p.communicate()
        return None, out, err
    return p.returncode, out, err


def scripts():
    return sorted(n for n in os.listdir(SCRIPTS)
                  if os.path.isfile(os.path.join(SCRIPTS, n)) and os.access(os.path.join(SCRIPTS, n), os.X_OK))


class ScriptOptions(unittest.TestCase):
    def test_help_prints_the_usage_and_exits_0(self):
        names = scripts()
        self.assertIn("bench-window", names)
        for name in names:
            with self.subTest(script=name):
                status, out, err = run(name, "--help")
                self.assertEqual(status, 0, f"{name} --help: status {status}\n{out[-2000:]}{err[-2000:]}")
                self.assertRegex(out, r"(?i)usage|scripts/" + name, out)

    def test_an_unknown_option_is_an_error_with_the_usage(self):
        for name in OWN_ARGUMENTS:
            with self.subTest(script=name):
                status, out, err = run(name, "--no-such-option")
                self.assertEqual(status, 2, f"{name}: status {status}\n{out[-2000:]}{err[-2000:]}")
                self.assertIn("--no-such-option", err)
                self.assertRegex(err, r"(?i)usage", err)


if __name__ == "__main__":
    unittest.main()
