"""A consumer of the package's types, checked with mypy --strict."""
from collections.abc import Iterator

import vintrel


def rows() -> Iterator[list[str | bytes]]:
    yield ["gt", "10", "9.5", "bigger", "yes", "no"]
    yield [b"assign", b"\xff", "v"]


def describe(result: vintrel.Result) -> str:
    kind = "error" if result.is_error else f"status {result.status}"
    return f"{result.line} ({kind}, {len(result.line_bytes)} bytes)"


result: vintrel.Result = vintrel.evaluate("+", "7", "5", memoryview(b"total"), bytearray(b"x"))
line: str = result.line
status: int = result.status
raw: bytes = result.line_bytes
many: list[vintrel.Result] = vintrel.evaluate_many(rows())
version: str = vintrel.__version__
print(describe(result), line, status, raw, [describe(r) for r in many], version)
