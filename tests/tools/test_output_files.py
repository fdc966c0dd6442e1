"""-o: a regular file (or a new name) is replaced whole, keeping its mode
and owner; through a symbolic link the file it points to is written;
devices and FIFOs are written as they are; an output that is one of the
inputs is refused with the reason; a failure or a signal leaves the old
file as it was and no temporary behind."""
import functools
import os
import shlex
import shutil
import signal
import stat
import subprocess
import threading
import time
import unittest

import tooltest
from tooltest import ToolCase, command, run, under_emulator

GB = "中文 text\n".encode("gb2312")
UTF8 = "中文 text\n".encode("utf-8")


def POSIX_ONLY(test):
    """Skips a test of POSIX file types and signals under Wine."""
    @functools.wraps(test)
    def wrapper(self, *args):
        if under_emulator() or os.name != "posix":
            self.skipTest("POSIX file types and signals")
        return test(self, *args)
    return wrapper


def convert(*args, stdin=None):
    return run("convert", "--from", "gb", "--to", "utf-8", *args, stdin=stdin)


class OutputFiles(ToolCase):
    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def listing(self):
        return sorted(os.listdir(self.tmp))

    def test_new_file_and_replaced_file(self):
        src = self.write("in.gb", GB)
        out = os.path.join(self.tmp, "out.txt")
        status, _, err = convert(src, "-o", out)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(self.read(out), UTF8)
        self.write("out.txt", b"old contents, longer than the new ones\n" * 10)
        status, _, err = convert(src, "-o", out)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(self.read(out), UTF8)
        self.assertEqual(self.listing(), ["in.gb", "out.txt"])

    @POSIX_ONLY
    def test_new_file_mode_follows_umask(self):
        src = self.write("in.gb", GB)
        out = os.path.join(self.tmp, "new.txt")
        old = os.umask(0o027)
        try:
            status, _, err = convert(src, "-o", out)
        finally:
            os.umask(old)
        self.assertEqual(status, 0, err)
        self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o640)

    @POSIX_ONLY
    def test_mode_and_owner_kept(self):
        src = self.write("in.gb", GB)
        out = self.write("out.txt", b"old\n")
        os.chmod(out, 0o600)
        owner = None
        if os.geteuid() == 0:
            owner = (65534, 65534)
            os.chown(out, *owner)
        status, _, err = convert(src, "-o", out)
        self.assertEqual(status, 0, err)
        st = os.stat(out)
        self.assertEqual(stat.S_IMODE(st.st_mode), 0o600)
        if owner:
            self.assertEqual((st.st_uid, st.st_gid), owner)
        self.assertEqual(self.read(out), UTF8)

    @POSIX_ONLY
    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "runs the tool as another user")
    def test_file_the_user_may_not_write_is_kept(self):
        # The directory is the user's, the file is read-only: renaming a
        # temporary over it would work, so it is refused instead.
        os.chmod(self.tmp, 0o777)
        src = self.write("in.gb", GB)
        out = self.write("out.txt", b"old\n")
        os.chmod(out, 0o444)
        os.chown(out, 65534, 65534)
        # The build tree may lie where the other user cannot look (a
        # checkout in a private directory): the table goes beside the files.
        tables = os.path.join(self.tmp, "tables")
        os.mkdir(tables)
        os.chmod(tables, 0o755)
        shutil.copy(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(tooltest.ARGS.tool))),
                                 "share", "qzdbcs32", "QZCVGBK.TAB"), tables)
        os.chmod(os.path.join(tables, "QZCVGBK.TAB"), 0o644)
        p = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] +
                           command("convert", "--from", "gb", "--to", "utf-8", src, "-o", out),
                           capture_output=True, env=dict(os.environ, QZCONV_TABLES=tables))
        self.assertEqual(p.returncode, 2, p.stderr)
        self.assertIn(b"Permission denied", p.stderr)
        self.assertEqual(self.read(out), b"old\n")
        self.assertEqual(sorted(self.listing()), ["in.gb", "out.txt", "tables"])

    @POSIX_ONLY
    def test_symlink_target_written(self):
        src = self.write("in.gb", GB)
        os.mkdir(os.path.join(self.tmp, "d"))
        target = self.write("d/real.txt", b"old\n")
        os.chmod(target, 0o640)
        link = os.path.join(self.tmp, "link")
        os.symlink("d/real.txt", link)
        chain = os.path.join(self.tmp, "chain")
        os.symlink("link", chain)
        for name in (link, chain):
            status, _, err = convert(src, "-o", name)
            self.assertEqual(status, 0, err)
            self.assertTrue(os.path.islink(link))
            self.assertEqual(self.read(target), UTF8)
            self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
        dangling = os.path.join(self.tmp, "dangling")
        os.symlink("d/made.txt", dangling)
        status, _, err = convert(src, "-o", dangling)
        self.assertEqual(status, 0, err)
        self.assertTrue(os.path.islink(dangling))
        self.assertEqual(self.read(os.path.join(self.tmp, "d", "made.txt")), UTF8)

    @POSIX_ONLY
    def test_fifo_written_directly(self):
        src = self.write("in.gb", GB)
        fifo = os.path.join(self.tmp, "fifo")
        os.mkfifo(fifo)
        got = []
        reader = threading.Thread(target=lambda: got.append(self.read(fifo)))
        reader.start()
        status, _, err = convert(src, "-o", fifo)
        reader.join(10)
        self.assertEqual(status, 0, err)
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        self.assertEqual(got, [UTF8])
        self.assertEqual(self.listing(), ["fifo", "in.gb"])

    @POSIX_ONLY
    def test_device_written_directly(self):
        src = self.write("in.gb", GB)
        before = os.stat("/dev/null")
        status, _, err = convert(src, "-o", "/dev/null")
        self.assertEqual(status, 0, err)
        after = os.stat("/dev/null")
        self.assertTrue(stat.S_ISCHR(after.st_mode))
        self.assertEqual((before.st_ino, before.st_rdev), (after.st_ino, after.st_rdev))
        if os.path.exists("/dev/full"):
            status, _, err = convert(src, "-o", "/dev/full")
            self.assertEqual(status, 2)
            self.assertIn("/dev/full", err)
            self.assertTrue(stat.S_ISCHR(os.stat("/dev/full").st_mode))

    def test_output_naming_an_input_is_refused(self):
        src = self.write("same.txt", GB)
        other = self.write("other.txt", GB)
        for args in (["same.txt"], ["other.txt", "same.txt"]):
            status, out, err = run("convert", "--from", "gb", "--to", "utf-8", *[os.path.join(self.tmp, a) for a in args],
                                   "-o", src)
            self.assertEqual(status, 2)
            self.assertIn("it is the input", err)
            self.assertEqual(self.read(src), GB)
        self.assertEqual(self.read(other), GB)
        self.assertEqual(self.listing(), ["other.txt", "same.txt"])

    @POSIX_ONLY
    def test_output_naming_an_input_by_another_name(self):
        src = self.write("same.txt", GB)
        os.symlink("same.txt", os.path.join(self.tmp, "alias"))
        os.link(src, os.path.join(self.tmp, "hard"))
        for out in ("alias", "hard"):
            status, _, err = convert(src, "-o", os.path.join(self.tmp, out))
            self.assertEqual(status, 2)
            self.assertIn("it is the input", err)
        with open(src, "rb") as f:
            p = subprocess.run(command("convert", "--from", "gb", "--to", "utf-8", "-o", src),
                               stdin=f, capture_output=True)
        self.assertEqual(p.returncode, 2)
        self.assertIn(b"standard input", p.stderr)
        self.assertEqual(self.read(src), GB)

    def test_failure_leaves_output_untouched(self):
        src = self.write("in.gb", GB)
        out = self.write("out.txt", b"old\n")
        status, _, err = convert(src, os.path.join(self.tmp, "missing"), "-o", out)
        self.assertEqual(status, 2)
        self.assertIn("missing", err)
        self.assertEqual(self.read(out), b"old\n")
        self.assertEqual(self.listing(), ["in.gb", "out.txt"])
        status, _, err = convert(src, "-o", self.tmp)
        self.assertEqual(status, 2)
        self.assertIn("directory", err)
        status, _, err = convert(src, "-o", os.path.join(self.tmp, "no-such-dir", "out.txt"))
        self.assertEqual(status, 2)
        self.assertIn("no-such-dir", err)

    # Signals: the tool is stopped while it writes a large input from a
    # pipe; the old output and the directory must be as they were.
    def interrupt(self, sig, named):
        self.write("out.txt", b"old\n")
        out = os.path.join(self.tmp, "out.txt")
        env = dict(os.environ)
        if named:
            env["QZDBCS_NO_TMPFILE"] = "1"
        else:
            env.pop("QZDBCS_NO_TMPFILE", None)
        p = subprocess.Popen(command("convert", "--from", "gb", "--to", "utf-8", "-o", out, "-"),
                             stdin=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        chunk = GB * 50000
        p.stdin.write(chunk)
        p.stdin.flush()
        deadline = time.time() + 10
        while time.time() < deadline:  # until the temporary holds something
            if named:
                temps = [n for n in os.listdir(self.tmp) if n not in ("out.txt",)]
                if temps and os.path.getsize(os.path.join(self.tmp, temps[0])) > 0:
                    break
            else:
                fds = os.listdir("/proc/%d/fd" % p.pid)
                links = [os.readlink("/proc/%d/fd/%s" % (p.pid, fd)) for fd in fds]
                if any(l.startswith(self.tmp) for l in links):
                    break
            p.stdin.write(chunk)
            p.stdin.flush()
            time.sleep(0.02)
        p.send_signal(sig)
        p.wait(10)
        p.stdin.close()
        p.stderr.close()
        self.assertEqual(p.returncode, -sig)
        self.assertEqual(self.read(out), b"old\n")
        self.assertEqual(self.listing(), ["out.txt"])

    @POSIX_ONLY
    def test_signals_leave_nothing_behind(self):
        for named in (False, True):
            for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                with self.subTest(signal=sig.name, named=named):
                    self.interrupt(sig, named)

    @POSIX_ONLY
    @unittest.skipUnless(os.path.isdir("/proc/self/fd"), "needs /proc")
    def test_sigkill_leaves_nothing_behind_with_unnamed_temporaries(self):
        self.interrupt(signal.SIGKILL, named=False)


    @POSIX_ONLY
    def test_input_cut_short_while_read(self):
        # A regular file is read where it lies: cut short while the tool is
        # held up writing to a pipe, the rest of it is gone. The tool says
        # so and exits 2 rather than die of the missing pages.
        src = self.write("in.gb", GB * 400000)
        p = subprocess.Popen(command("convert", "--from", "gb", "--to", "utf-8", src),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = p.stdout.read(1)
        os.truncate(src, 0)
        rest = p.stdout.read()
        err = p.stderr.read().decode("utf-8", "replace")
        p.wait(60)
        self.assertEqual(first, UTF8[:1])
        self.assertLess(len(first + rest), len(UTF8) * 400000)
        self.assertEqual(p.returncode, 2, err)
        self.assertIn("in.gb: the file was cut short while it was read", err)


    @POSIX_ONLY
    def test_inputs_that_cannot_be_mapped_are_read(self):
        # A file that does not tell its size (procfs says 0), an empty file
        # and a FIFO are read as streams, whole.
        if os.path.exists("/proc/version"):
            with open("/proc/version", "rb") as f:
                want = f.read()
            status, out, err = run("convert", "-f", "ascii", "-t", "utf-8", "/proc/version")
            self.assertEqual((status, out), (0, want), err)
        empty = self.write("empty", b"")
        self.assertEqual(convert(empty)[:2], (0, b""))
        fifo = os.path.join(self.tmp, "in.fifo")
        os.mkfifo(fifo)
        writer = threading.Thread(target=lambda: open(fifo, "wb").write(GB * 1000))
        writer.start()
        status, out, err = convert(fifo)
        writer.join()
        self.assertEqual((status, out), (0, UTF8 * 1000), err)

    @POSIX_ONLY
    def test_standard_input_file_read_to_its_end(self):
        # Standard input redirected from a file is converted where it lies,
        # from where its offset stood, and left at its end for whoever
        # reads the descriptor next.
        src = self.write("in.gb", b"skip\n" + GB * 1000)
        script = "{ head -c 5 >/dev/null; \"$@\"; cat; } < " + shlex.quote(src)
        p = subprocess.run(["sh", "-c", script, "sh"] + command("convert", "--from", "gb", "--to", "utf-8"),
                           capture_output=True, timeout=60)
        self.assertEqual((p.returncode, p.stdout), (0, UTF8 * 1000), p.stderr)


if __name__ == "__main__":
    tooltest.main()
