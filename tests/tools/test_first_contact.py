"""First contact: --version, the manual page made by help2man from the
tool's own help, and the bash completion (natively)."""
import os
import re
import shutil
import subprocess

import tooltest
from tooltest import ToolCase, run, under_emulator

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
COMPLETION = os.path.join(ROOT, "tools", "qzdbcs", "qzdbcs.bash-completion")
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
SUBCOMMANDS = ["scan", "convert", "detect", "decode", "encode", "number", "date", "time",
               "index", "cell", "font-index"]


def header_version():
    with open(os.path.join(ROOT, "include", "qzdbcs32.h")) as f:
        return re.search(r'#define QZDBCS32_VERSION "([^"]+)"', f.read()).group(1)


class FirstContact(ToolCase):
    def test_version(self):
        status, out, err = run("--version")
        self.assertEqual(status, 0, err)
        self.assertTrue(out.decode().startswith("qzdbcs " + header_version()), out)

    def test_each_subcommand_set_up_alone_as_among_all(self):
        # A run sets up only the subcommand it names: its help, and so its
        # options, must be what the tool with every subcommand set up shows.
        status, out, err = run("--help-all")
        self.assertEqual(status, 0, err)
        whole = out.decode()
        lines = lambda text: [line for line in text.splitlines() if line.strip()]  # noqa: E731
        for sub in SUBCOMMANDS:
            status, out, err = run(sub, "--help")
            self.assertEqual(status, 0, err)
            section = whole.split("\nqzdbcs %s:\n" % sub, 1)[1]
            following = re.search(r"\nqzdbcs [a-z-]+:\n", section)
            if following:
                section = section[:following.start()]
            self.assertEqual(lines(out.decode()), lines(section), sub)

    def test_manual_page(self):
        if under_emulator():
            self.skipTest("made natively")
        page = os.path.join(os.path.dirname(os.path.dirname(tooltest.ARGS.tool)),
                            "share", "man", "man1", "qzdbcs.1")
        with open(page, encoding="utf-8") as f:
            text = f.read().replace("\\-", "-")
        self.assertIn(".TH QZDBCS", text)
        self.assertIn(header_version(), text)
        for sub in SUBCOMMANDS:
            self.assertRegex(text, r"(?m)^.*\b%s\b" % re.escape(sub))
        self.assertIn("QZCONV_TABLES", text)
        if shutil.which("man"):
            p = subprocess.run(["man", "-l", page], capture_output=True,
                               env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING=""))
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertIn(b"convert", p.stdout)

    def complete(self, *words):
        """What the completion offers for the last of words."""
        script = ('source %s; source %s; COMP_WORDS=(%s); COMP_CWORD=%d; '
                  'COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}; _qzdbcs; '
                  'printf "%%s\\n" "${COMPREPLY[@]}"'
                  % (BASH_COMPLETION, COMPLETION,
                     " ".join("'%s'" % w for w in (tooltest.ARGS.tool,) + words), len(words)))
        p = subprocess.run(["bash", "-c", script], capture_output=True, cwd=self.tmp)
        self.assertEqual(p.returncode, 0, p.stderr)
        return p.stdout.decode().split()

    def test_bash_completion(self):
        if under_emulator() or not os.path.exists(BASH_COMPLETION):
            self.skipTest("bash completion natively")
        self.assertEqual(self.complete("con"), ["convert"])
        self.assertEqual(sorted(self.complete("")), sorted(SUBCOMMANDS + ["--help", "--help-all", "--version"]))
        self.assertIn("--strict", self.complete("convert", "--st"))
        self.assertIn("--output", self.complete("decode", "--o"))
        self.assertEqual(self.complete("scan", "-c", "b"), ["big5"])
        self.assertEqual(self.complete("convert", "-f", "GB18"), ["GB18030"])
        self.assertIn("EUC-JP", self.complete("convert", "--to", "EUC"))
        self.write("notes.txt", b"x")
        self.assertEqual(self.complete("scan", "no"), ["notes.txt"])


if __name__ == "__main__":
    tooltest.main()
