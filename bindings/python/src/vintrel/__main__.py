"""python -m vintrel ARGS...: prints the line and exits with the status, as vintrel does.

The arguments are the command line's bytes as the operating system gave them
(os.fsencode undoes Python's decoding of sys.argv), so arguments that are not UTF-8 reach
the evaluation unchanged. The line goes to file descriptor 1 without a line break; when it
cannot be written, the status is 1 and nothing is written to standard error.
"""
import os
import sys

from vintrel import evaluate


def write_all(descriptor: int, data: bytes) -> None:
    view = memoryview(data)
    while view:
        view = view[os.write(descriptor, view):]


def main() -> int:
    result = evaluate(*(os.fsencode(argument) for argument in sys.argv[1:]))
    try:
        write_all(1, result.line_bytes)
    except OSError:
        return 1
    return result.status


if __name__ == "__main__":
    sys.exit(main())
