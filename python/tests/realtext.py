"""Real text for the tests: the Chinese, Japanese and Korean man pages that
Debian's manpages-zh, manpages-ja and man-db install (never the system's
installed message catalogs, which are kept for evaluation)."""
import importlib.util
import os

# The man-page reader is the tool tests' own (tests/tools/realtext.py).
_spec = importlib.util.spec_from_file_location(
    "tool_realtext", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                  "..", "..", "tests", "tools", "realtext.py"))
_tool_realtext = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_tool_realtext)


def pages(language, limit_chars=2_000_000):
    """Up to about limit_chars of the language's man pages, in a fixed order."""
    return _tool_realtext.pages(language, limit_chars)


def encodable_lines(text, codec):
    """The lines of text that Python's codec can encode, joined again.

    Python's euc_kr writes a syllable outside KS X 1001 as an eight-byte
    make-up sequence that neither iconv nor the code page reads; real
    EUC-KR files hold the 2,350 syllables only, so such lines are left out.
    """
    keep = []
    for line in text.splitlines(keepends=True):
        try:
            data = line.encode(codec)
            if codec in ("euc_kr", "euc-kr") and data != line.encode("cp949"):
                continue
        except UnicodeEncodeError:
            continue
        keep.append(line)
    return "".join(keep)
