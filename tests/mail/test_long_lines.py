"""decode, decode --mime and encode on one line of 2.5 GB (real text
repeated without a line end, streamed through a pipe) in under 64 MB, with
the output checked against the output of one repetition. Under an emulator
or the sanitizers the line is 64 MB and the memory is not measured."""
import base64
import codecs
import hashlib
import resource
import shlex
import subprocess
import threading

import mailtext
import tooltest
from tooltest import ToolCase

LIMIT_BYTES = 64 * 1024 * 1024


def sanitized():
    return "asan" in tooltest.ARGS.tool


def line_size():
    slow = tooltest.ARGS.runner or sanitized()
    return 64 * 1024 * 1024 if slow else 2_500_000_000


def one_line(language, codec):
    """A real page as one line: its line ends made spaces."""
    _, page = mailtext.whole_files(language, codec, 1, min_chars=3000)[0]
    return page.replace("\n", " ")


class Run:
    """Runs the tool on prefix + block * count + suffix fed through a pipe;
    keeps the output's length and hash and the tool's peak memory."""

    def __init__(self, args, prefix, block, count, suffix, out_codec=None):
        cmd = shlex.split(tooltest.ARGS.runner) + [tooltest.ARGS.tool] + list(args)
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.hash, self.length, self.stderr = hashlib.sha256(), 0, b""

        decoder = codecs.getincrementaldecoder(out_codec)() if out_codec else None

        def read_out():
            while chunk := p.stdout.read(1 << 20):
                if decoder:
                    chunk = decoder.decode(chunk).encode("utf-8")
                self.hash.update(chunk)
                self.length += len(chunk)

        def read_err():
            self.stderr = p.stderr.read()

        threads = [threading.Thread(target=read_out), threading.Thread(target=read_err)]
        for t in threads:
            t.start()
        try:
            p.stdin.write(prefix)
            big = block * max(1, (8 << 20) // len(block))
            per_big = len(big) // len(block)
            left = count
            while left >= per_big:
                p.stdin.write(big)
                left -= per_big
            p.stdin.write(block * left)
            p.stdin.write(suffix)
            p.stdin.close()
        except BrokenPipeError:
            pass
        self.status = p.wait()
        for t in threads:
            t.join()
        # ru_maxrss of waited children, in KiB: the largest of them so far.
        self.peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
        self.peak_known = self.peak > before * 1024


def expected_hash(prefix, block, count, suffix):
    h = hashlib.sha256()
    h.update(prefix)
    big = block * max(1, (8 << 20) // len(block))
    per_big = len(big) // len(block)
    left = count
    while left >= per_big:
        h.update(big)
        left -= per_big
    h.update(block * left)
    h.update(suffix)
    return h.hexdigest(), len(prefix) + len(block) * count + len(suffix)


class OneLongLine(ToolCase):
    def check(self, args, prefix, block, suffix, out_prefix, out_block, out_suffix, out_codec=None):
        """out_codec: the output is read with it and compared in UTF-8."""
        count = line_size() // len(block)
        r = Run(args, prefix, block, count, suffix, out_codec)
        self.assertEqual(r.status, 0, r.stderr.decode(errors="replace"))
        digest, length = expected_hash(out_prefix, out_block, count, out_suffix)
        self.assertEqual(r.length, length)
        self.assertEqual(r.hash.hexdigest(), digest)
        # The sanitizers' shadow memory and quarantine are no measure of ours.
        if r.peak_known and not tooltest.ARGS.runner and not sanitized():
            self.assertLess(r.peak, LIMIT_BYTES, f"peak memory {r.peak / 2**20:.1f} MiB")

    def test_decode_iso2022jp(self):
        text = one_line("ja", "iso2022_jp")
        block = text.encode("iso2022_jp")  # each repetition ends in ASCII
        self.check(["decode", "-c", "eucjp"], b"", block, b"\n", b"", text.encode("euc_jp"), b"\n")

    def test_decode_hz(self):
        text = one_line("zh_CN", "gb2312").replace("~", "-")
        block = text.encode("hz")
        self.check(["decode", "-c", "gb"], b"", block, b"\n", b"", text.encode("gb2312"), b"\n")

    def test_decode_mime(self):
        text = one_line("ja", "utf-8")[:400]
        words = " ".join("=?UTF-8?B?%s?=" % base64.b64encode(text[i:i + 10].encode()).decode()
                         for i in range(0, len(text), 10))
        block = (words + " ").encode()
        self.check(["decode", "--mime"], b"Subject: ", block, b"end\n", b"Subject: ",
                   text.encode(), b" end\n")

    def test_encode(self):
        text = one_line("ja", "euc_jp")
        block = text.encode("euc_jp")
        # Read back by Python's codec: the line comes back whole.
        self.check(["encode", "-c", "eucjp"], b"", block, b"\n", b"", text.encode(), b"\n",
                   out_codec="iso2022_jp")


if __name__ == "__main__":
    tooltest.main()
