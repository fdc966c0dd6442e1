"""Shared helpers for the tool tests: how to run qzdbcs, temp files."""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def parse_args():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--tool", required=True)
    p.add_argument("--examples", required=True)
    p.add_argument("--runner", default="")
    ARGS, rest = p.parse_known_args()
    return [sys.argv[0]] + rest


def run(*args, stdin=None, env=None):
    """Runs qzdbcs with args (and env added to the environment); returns
    (exit status, stdout bytes, stderr text)."""
    cmd = shlex.split(ARGS.runner) + [ARGS.tool] + [str(a) for a in args]
    full_env = None
    if env:
        full_env = dict(os.environ)
        full_env.update(env)
    p = subprocess.run(cmd, input=stdin, capture_output=True, timeout=300, env=full_env)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def run_to(stdout_path, *args, stdin=None):
    """Runs qzdbcs with standard output opened on stdout_path (for instance
    /dev/full); returns (exit status, stderr text)."""
    cmd = shlex.split(ARGS.runner) + [ARGS.tool] + [str(a) for a in args]
    with open(stdout_path, "wb") as out:
        p = subprocess.run(cmd, input=stdin, stdout=out, stderr=subprocess.PIPE, timeout=300)
    return p.returncode, p.stderr.decode("utf-8", "replace")


_AVAILABLE = {}


def available(coding):
    """False for a coding the conversion API lists but says is not built
    yet ("not available in this build"), so that the tests of it start by
    themselves when it lands; True otherwise."""
    if coding not in _AVAILABLE:
        status, _, err = run("convert", "-f", coding, "-t", "UTF-8", stdin=b"")
        _AVAILABLE[coding] = not (status == 2 and "not available in this build" in err)
    return _AVAILABLE[coding]


def under_emulator():
    """True when the tool runs through an emulator (Wine): POSIX-only
    checks (signals, FIFOs, owners) are skipped there."""
    return bool(ARGS.runner)


def command(*args):
    """The command line that runs qzdbcs with args (for subprocess.Popen)."""
    return shlex.split(ARGS.runner) + [ARGS.tool] + [str(a) for a in args]


def example(name):
    return os.path.join(ARGS.examples, name)


class ToolCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.tmp = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def write(self, name, data):
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


def main():
    argv = parse_args()
    unittest.main(argv=argv, verbosity=1)
