"""python -m vintrel ARGS...: prints the line and exits with the status, as vintrel does.

The arguments are the command line's bytes as the operating system gave them
(os.fsencode undoes Python's decoding of sys.argv), so arguments that are not UTF-8 reach
the evaluation unchanged. The line goes to file descriptor 1 without a line break, all of
it, also when that descriptor is non-blocking; when it cannot be written, the status is 1
and nothing is written to standard error.
"""
import os
import select
import sys

from vintrel import evaluate


def write_all(descriptor: int, data: bytes) -> None:
    view = memoryview(data)
    waiting = None
    while view:
        try:
            written = os.write(descriptor, view)
        except BlockingIOError:
            # A non-blocking descriptor (shared with a process that set O_NONBLOCK) whose
            # pipe or terminal is full: wait until it takes more, as the executable does.
            # A reader that has gone wakes the wait, and the next write fails.
            if waiting is None:
                waiting = select.poll()
                waiting.register(descriptor, select.POLLOUT)
            waiting.poll()
            continue
        view = view[written:]


def main() -> int:
    result = evaluate(*(os.fsencode(argument) for argument in sys.argv[1:]))
    try:
        write_all(1, result.line_bytes)
    except OSError:
        return 1
    return result.status


if __name__ == "__main__":
    sys.exit(main())
