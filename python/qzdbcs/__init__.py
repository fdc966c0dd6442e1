"""Double-byte CJK text: conversion that follows the code pages and loses
nothing, and detection that names the coding.

    >>> import qzdbcs
    >>> qzdbcs.decode('中文'.encode('gbk'), 'gbk')
    '中文'
    >>> qzdbcs.convert('中文'.encode('gb2312'), 'gb2312', 'big5')  # choice by context
    b'\\xa4\\xa4\\xa4\\xe5'

Errors follow Python's codecs: 'strict' raises UnicodeDecodeError or
UnicodeEncodeError with .start/.end at the bad bytes or characters;
'replace', 'ignore' and every handler registered with
codecs.register_error work as they do for Python's own codecs. The
interpreter lock is released while a conversion runs (but for texts of a
few kilobytes or less).
"""

import codecs as _codecs

from . import _native

__all__ = [
    "codings", "aliases", "convert", "decode", "encode", "detect",
    "Decoder", "Encoder", "register", "__version__",
]

__version__ = _native.VERSION

_UTF8 = "UTF-8"
_UTF16 = "UTF-16LE"


def codings():
    """Every coding's name, as `qzdbcs convert -l` spells it."""
    return _native.codings()


def aliases(coding):
    """The aliases of a coding (any of its names, any case)."""
    return _native.aliases(coding)


def detect(data):
    """The codings data may be in, best first, as (name, confidence) pairs
    with confidence between 0 and 1; empty for empty data."""
    return _native.detect(bytes(data) if not isinstance(data, (bytes, bytearray, memoryview)) else data)


def _native_policy(errors):
    if errors == "strict":
        return _native.POLICY_STOP
    if errors == "ignore":
        return _native.POLICY_SKIP
    return _native.POLICY_STOP


class _Run:
    """A converter with Python's error handling around it."""

    def __init__(self, from_coding, to_coding, errors, decoding, as_text=False):
        self.from_coding = _native.canonical(from_coding)
        # Text comes straight from UTF-16LE units into a str.
        self.as_text = as_text
        self.to_coding = _UTF16 if as_text else _native.canonical(to_coding)
        self.errors = errors
        self.decoding = decoding
        # Decoding with 'replace' is the converter's own U+FFFD.
        if decoding and errors == "replace":
            policy = _native.POLICY_REPLACE
        else:
            policy = _native_policy(errors)
        self.stream = _native.Stream(self.from_coding, self.to_coding, policy)

    def reset(self):
        self.stream.reset()
        self.handled = 0

    handled = 0

    @property
    def substitutions(self):
        stats = self.stream.stats()
        return stats["replaced"] + stats["skipped"] + self.handled

    def run(self, data, final, text=None):
        """Converts data (bytes), or text (a str) when encoding: the str's
        own UTF-16 units are read, and positions are counted in them."""
        if text is not None:
            out, taken, stop = self.stream.feed_text(text, final)
            if stop is None:
                return out
            data = text.encode("utf-16-le", "surrogatepass")
        else:
            out, taken, stop = self.stream.feed(data, final, self.as_text)
            if stop is None:
                return out
        pieces = [out]
        view = memoryview(data)
        done = 0
        while stop is not None:
            offset, length, kind, code_point, bad = stop
            start = max(done + offset, 0)
            end = max(done + offset + length, start)
            if done + offset < 0 and self.decoding:
                # The sequence began in an earlier chunk (only the first
                # feed of a call carries such bytes, so done is 0): the
                # error shows its own bytes, then the rest of this chunk.
                past = max(offset + length, 0)  # where this chunk goes on after it
                data = bad + bytes(view[past:])
                view = memoryview(data)
                start, end = 0, len(bad)
                after = len(bad) + max(taken - past, 0)
            else:
                # The converter has taken the bad sequence; go on after it.
                after = max(done + taken, end)
                if after == done and not out and length == 0:
                    raise RuntimeError("qzdbcs: the converter made no progress")
            pieces.append(self._replacement(data, text, start, end, kind, code_point))
            self.handled += 1
            done = after
            out, taken, stop = self.stream.feed(view[done:], final, self.as_text)
            pieces.append(out)
        return ("" if self.as_text else b"").join(pieces)

    def _replacement(self, data, text, start, end, kind, code_point):
        if self.decoding:
            if kind == _native.ISSUE_UNMAPPABLE:
                # A character of the source that the target lacks.
                error = UnicodeEncodeError(self.to_coding, chr(code_point), 0, 1,
                                           "character maps to <undefined>")
            else:
                reason = ("incomplete multibyte sequence" if kind == _native.ISSUE_TRUNCATED
                          else "illegal multibyte sequence")
                error = UnicodeDecodeError(self.from_coding, bytes(data), start, end, reason)
            if self.errors == "strict":
                raise error
            replacement, _ = _codecs.lookup_error(self.errors)(error)
            if self.as_text:
                return replacement
            if self.to_coding == _UTF8:
                return replacement.encode("utf-8", "surrogatepass")
            try:
                return _encode_plain(replacement, self.to_coding)
            except UnicodeError:
                return b"?"
        # Encoding: the input is UTF-16LE of text; positions in characters.
        char_start = len(bytes(data[:start]).decode("utf-16-le", "surrogatepass"))
        char_end = char_start + max(len(bytes(data[start:end]).decode("utf-16-le", "surrogatepass")), 1)
        source = text if text is not None else bytes(data).decode("utf-16-le", "surrogatepass")
        error = UnicodeEncodeError(self.to_coding, source, char_start, char_end,
                                   "character maps to <undefined>")
        if self.errors == "strict":
            raise error
        replacement, _ = _codecs.lookup_error(self.errors)(error)
        if isinstance(replacement, str):
            return _encode_plain(replacement, self.to_coding)
        return bytes(replacement)


def _encode_plain(text, coding):
    """Encodes a replacement string (normally ASCII such as '?' or '\\\\x..')."""
    return _Run(_UTF16, coding, "strict", False).run(None, True, text)


def convert(data, from_coding, to_coding, errors="strict"):
    """Converts bytes from one coding to another. GB2312 <-> BIG5 goes the
    direct way, choosing among several traditional forms by the neighbours."""
    return _Run(from_coding, to_coding, errors, decoding=True).run(data, True)


def decode(data, coding, errors="strict"):
    """Decodes bytes of coding into str."""
    # 'strict', 'replace' and 'ignore' are the converter's own policies.
    text = _native.decode(data, coding, errors)
    if text is not None:
        return text
    # A bad sequence under 'strict' (raised with its position), or another
    # error handler.
    return _Run(coding, _UTF8, errors, decoding=True, as_text=True).run(data, True)


def encode(text, coding, errors="strict"):
    """Encodes str into bytes of coding."""
    # 'strict' and 'ignore' are the converter's own policies ('replace'
    # writes "?" through the handler, as Python does).
    data = _native.encode(text, coding, errors)
    if data is not None:
        return data
    return _Run(_UTF16, coding, errors, decoding=False).run(None, True, text)


class Decoder:
    """Incremental decoder: feed bytes in chunks cut anywhere; a character
    cut by the end of a chunk waits for the next one."""

    def __init__(self, coding, errors="strict"):
        self.coding = _native.canonical(coding)
        self.errors = errors
        self._run = _Run(self.coding, _UTF8, errors, decoding=True, as_text=True)

    def decode(self, data, final=False):
        return self._run.run(data, final)

    def reset(self):
        self._run.reset()

    @property
    def substitutions(self):
        """Bad sequences replaced or dropped since creation or reset."""
        return self._run.substitutions


class Encoder:
    """Incremental encoder: feed str in pieces; a stateful coding
    (ISO-2022-JP, HZ) returns to its initial state when final is true."""

    def __init__(self, coding, errors="strict"):
        self.coding = _native.canonical(coding)
        self.errors = errors
        self._run = _Run(_UTF16, self.coding, errors, decoding=False)

    def encode(self, text, final=False):
        return self._run.run(None, final, text)

    def reset(self):
        self._run.reset()

    @property
    def substitutions(self):
        """Bad sequences replaced or dropped since creation or reset."""
        return self._run.substitutions


PREFIX = "qzdbcs-"


def _codec_info(coding):
    name = _native.canonical(coding)

    class IncrementalDecoder(_codecs.IncrementalDecoder):
        def __init__(self, errors="strict"):
            super().__init__(errors)
            self._decoder = Decoder(name, errors)

        def decode(self, input, final=False):
            return self._decoder.decode(input, final)

        def reset(self):
            self._decoder.reset()

    class IncrementalEncoder(_codecs.IncrementalEncoder):
        def __init__(self, errors="strict"):
            super().__init__(errors)
            self._encoder = Encoder(name, errors)

        def encode(self, input, final=False):
            return self._encoder.encode(input, final)

        def reset(self):
            self._encoder.reset()

    def stateless_encode(text, errors="strict"):
        return encode(text, name, errors), len(text)

    def stateless_decode(data, errors="strict"):
        return decode(data, name, errors), len(data)

    class StreamWriter(_codecs.StreamWriter):
        def encode(self, input, errors="strict"):
            return stateless_encode(input, errors)

    class StreamReader(_codecs.StreamReader):
        def decode(self, input, errors="strict"):
            # One decoder for the whole stream: a character cut by the end
            # of a read waits inside it for the next read.
            if getattr(self, "_decoder", None) is None:
                self._decoder = Decoder(name, errors)
            return self._decoder.decode(input, final=False), len(input)

        def reset(self):
            super().reset()
            self._decoder = None

    return _codecs.CodecInfo(
        name=PREFIX + name.lower(), encode=stateless_encode, decode=stateless_decode,
        incrementalencoder=IncrementalEncoder, incrementaldecoder=IncrementalDecoder,
        streamreader=StreamReader, streamwriter=StreamWriter)


def _search(name):
    normalized = name.lower().replace("_", "-")
    if not normalized.startswith(PREFIX):
        return None
    try:
        return _codec_info(normalized[len(PREFIX):])
    except LookupError:
        # Names with underscores (shift_jis) are found as written too.
        try:
            return _codec_info(name.lower()[len(PREFIX):])
        except LookupError:
            return None


_registered = False


def register():
    """Makes every coding available to codecs.lookup, str.encode and
    bytes.decode as 'qzdbcs-NAME' (for example 'qzdbcs-gbk'). Idempotent."""
    global _registered
    if not _registered:
        _codecs.register(_search)
        _registered = True
