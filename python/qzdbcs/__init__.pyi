import codecs
from typing import List, Optional, Tuple, Union

_Bytes = Union[bytes, bytearray, memoryview]

__version__: str
PREFIX: str

def codings() -> List[str]:
    """Every coding's name, as `qzdbcs convert -l` spells it."""
def aliases(coding: str) -> List[str]:
    """The aliases of a coding."""
def convert(data: _Bytes, from_coding: str, to_coding: str, errors: str = ...) -> bytes:
    """Converts bytes between codings (GB2312 <-> BIG5 with the choice by context)."""
def decode(data: _Bytes, coding: str, errors: str = ...) -> str:
    """Decodes bytes of coding into str."""
def encode(text: str, coding: str, errors: str = ...) -> bytes:
    """Encodes str into bytes of coding."""
def detect(data: _Bytes) -> List[Tuple[str, float]]:
    """Ranked (name, confidence) guesses, best first."""

class Decoder:
    coding: str
    errors: str
    def __init__(self, coding: str, errors: str = ...) -> None: ...
    def decode(self, data: _Bytes, final: bool = ...) -> str: ...
    def reset(self) -> None: ...
    @property
    def substitutions(self) -> int: ...

class Encoder:
    coding: str
    errors: str
    def __init__(self, coding: str, errors: str = ...) -> None: ...
    def encode(self, text: str, final: bool = ...) -> bytes: ...
    def reset(self) -> None: ...
    @property
    def substitutions(self) -> int: ...

def register() -> None:
    """Makes every coding available to codecs.lookup as 'qzdbcs-NAME'."""
