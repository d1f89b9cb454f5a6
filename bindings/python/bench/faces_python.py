"""The Python faces of bench/faces.sh, one round, in the thread's CPU time per evaluation:

  python evaluate             vintrel.evaluate(*row) for each row
  python evaluate floor       the same loop over the floor's one(*row)
  python evaluate list        [vintrel.evaluate(*row) for row in rows], per row: the loop that
                              keeps its results, like with like beside evaluate_many
  python evaluate list floor  the same list over the floor's one(*row)
  python evaluate_many        vintrel.evaluate_many(rows), per row
  python evaluate_many floor  the floor's many(rows), per row
  python evaluate_many chunks (and floor) the same over the rows CHUNK_ROWS at a time: the
                              results of one call only are held at once, so that the memory
                              of all the rows' results does not weigh on the figure

The floor (python_floor.c, beside this file) takes the rows as the package does, walks them, takes
each argument's bytes and makes one str per row: what any CPython face must do. The rows
are the workload's records as lists of str. Prints face TAB workload TAB ns.

    faces_python.py FLOOR_MODULE WORKLOAD...
"""
import importlib
import sys
import time
from pathlib import Path

import vintrel

# The workloads' field escapes are shared by every face's script, in the repository's bench/.
sys.path.append(str(Path(__file__).resolve().parents[3] / "bench"))
from faces_workloads import unescape  # noqa: E402

CHUNK_ROWS = 2000


def load_floor(path):
    """The floor's extension module, imported by its name from its build folder (appended to
    the search path, so that nothing there can stand in for the installed vintrel)."""
    path = Path(path)
    sys.path.append(str(path.parent))
    return importlib.import_module(path.name.split(".", 1)[0])


def rows_of(path):
    return [[unescape(field).decode("utf-8") for field in line.split(b"\t")]
            for line in Path(path).read_bytes().split(b"\n")[:-1]]


def per_row(work, rows):
    """CPU time (ns) of work(rows) per row."""
    start = time.thread_time_ns()
    work(rows)
    return (time.thread_time_ns() - start) / len(rows)


def each(function):
    def work(rows):
        for row in rows:
            function(*row)
    return work


def kept(function):
    def work(rows):
        return [function(*row) for row in rows]
    return work


def chunks(function):
    def work(rows):
        for start in range(0, len(rows), CHUNK_ROWS):
            function(rows[start:start + CHUNK_ROWS])
    return work


def main():
    floor = load_floor(sys.argv[1])
    ways = [("python evaluate", each(vintrel.evaluate)), ("python evaluate floor", each(floor.one)),
            ("python evaluate list", kept(vintrel.evaluate)), ("python evaluate list floor", kept(floor.one)),
            ("python evaluate_many", vintrel.evaluate_many), ("python evaluate_many floor", floor.many),
            ("python evaluate_many chunks", chunks(vintrel.evaluate_many)),
            ("python evaluate_many chunks floor", chunks(floor.many))]
    for path in sys.argv[2:]:
        name = Path(path).name.split(".")[0]
        rows = rows_of(path)
        # Every str's UTF-8 form made once, for every way alike: CPython keeps it with the
        # str after the first use, so the way timed first would pay for all of them.
        floor.many(rows)
        for face, work in ways:
            work(rows[:1000])  # the first calls fill the caches and the allocator's pools
            print(f"{face}\t{name}\t{per_row(work, rows):.2f}", flush=True)


if __name__ == "__main__":
    main()
