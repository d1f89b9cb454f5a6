from collections.abc import Iterable, Iterator

from _typeshed import ReadableBuffer
from typing import TypeAlias, final

# One argument: a str, encoded as UTF-8, or the bytes of bytes, bytearray, memoryview or
# any other object whose buffer holds bytes (items of format B, b or c). No NUL inside,
# and a str without lone surrogates. Private to the stub: the module defines no such name.
_Argument: TypeAlias = str | ReadableBuffer

__version__: str
__all__ = ["Result", "__version__", "evaluate", "evaluate_many"]

@final
class Result:
    """What one evaluation gives: the executable's line and exit status."""

    def __new__(cls, line_bytes: bytes, status: int) -> Result: ...
    @property
    def line(self) -> str:
        """The line decoded as UTF-8 with surrogateescape: line.encode("utf-8", "surrogateescape") == line_bytes."""
    @property
    def line_bytes(self) -> bytes:
        """The line exactly as the executable prints it, without a line break."""
    @property
    def status(self) -> int:
        """The exit status: 1 when a comparison holds or for the error line, else 0."""
    @property
    def is_error(self) -> bool:
        """Whether the line is the error line: no function applies to the arguments."""
    def __len__(self) -> int: ...
    def __getitem__(self, index: int) -> str | int: ...
    def __iter__(self) -> Iterator[str | int]: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

def evaluate(*args: _Argument) -> Result:
    """The Result the vintrel executable gives for these arguments after its own name.

    Raises TypeError for an argument that is neither str nor a buffer of bytes (a NumPy
    int32 or an array('h') is refused), ValueError for a NUL inside an argument,
    UnicodeEncodeError for a str with a lone surrogate.
    """

def evaluate_many(rows: Iterable[Iterable[_Argument]], /) -> list[Result]:
    """evaluate(*row) for each row, in order; the GIL is released while a chunk is evaluated."""
