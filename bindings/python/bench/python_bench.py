"""vintrel from Python, every way in one run, for three cases:

  evaluate        vintrel.evaluate(*args), the arguments as str
  ctypes snippet  the README's ctypes snippet per evaluation: the argument array, the
                  line's buffer, the call through ctypes, the line's bytes and the status
  subprocess.run  subprocess.run([executable, *args], stdout=PIPE): a process per evaluation
  evaluate_many   vintrel.evaluate_many over 1000 copies of the row, per row
  C call          one vintrel_evaluate() from C (bench/library_bench.cpp, library/<case>),
                  run before and after the Python rounds

Each Python figure is the median over ROUNDS rounds, which alternate between the ways so
that a change in the machine's load touches all of them alike; the C figure is the median
of its own repetitions. The calls in process are timed in the thread's CPU time (Google
Benchmark's cpu_time for the C call), which other processes on a busy machine hardly
change; subprocess.run in wall time, since the work is the child's. On an idle machine
the two are the same for a call in process. Prints a Markdown table with the ratios
against the goals.

    python_bench.py EXECUTABLE LIBVINTREL_SO LIBRARY_BENCH [ROUNDS]
"""
import csv
import ctypes
import io
import statistics
import subprocess
import sys
import time
import timeit

import vintrel

CASES = [
    ("gt 10 9.5 bigger yes no", ["gt", "10", "9.5", "bigger", "yes", "no"]),
    ("+ 7 5", ["+", "7", "5"]),
    ("lt <300 digits> 1e300", ["lt", "1234567890" * 30, "1e300"]),
]
MANY_ROWS = 1000


def c_call_medians(library_bench):
    """The median of library/<case> (ns) for each case, from Google Benchmark's CSV."""
    out = subprocess.run([library_bench, "--benchmark_filter=^library/", "--benchmark_repetitions=20",
                          "--benchmark_min_time=0.05", "--benchmark_report_aggregates_only=true",
                          "--benchmark_format=csv"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         check=True).stdout
    medians = {}
    for row in csv.reader(io.StringIO(out[out.index("name,"):])):
        if row and row[0].startswith("library/") and row[0].endswith("_median"):
            medians[int(row[0].split("/")[1].split("_")[0])] = float(row[3])  # cpu_time
    return [medians[i] for i in range(len(CASES))]


def ctypes_snippet(path):
    """The README's snippet, its set-up once and its per-evaluation part as a function."""
    library = ctypes.CDLL(path)
    library.vintrel_evaluate.restype = ctypes.c_size_t
    library.vintrel_evaluate.argtypes = [ctypes.c_int, ctypes.POINTER(ctypes.c_char_p), ctypes.c_char_p,
                                         ctypes.c_size_t, ctypes.POINTER(ctypes.c_int)]

    def evaluate(args):
        argv = (ctypes.c_char_p * len(args))(*args)
        line, status = ctypes.create_string_buffer(256), ctypes.c_int()
        length = library.vintrel_evaluate(len(args), argv, line, 256, ctypes.byref(status))
        return line.raw[:length], status.value

    return evaluate


def per_call(function, number, timer=time.thread_time):
    return timeit.Timer(function, timer=timer).timeit(number=number) / number * 1e9  # ns


def main():
    executable, library_path, library_bench = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 9
    snippet = ctypes_snippet(library_path)
    for _, args in CASES:  # the same answers every way
        result = vintrel.evaluate(*args)
        done = subprocess.run([executable, *args], stdout=subprocess.PIPE, check=False)
        assert snippet([a.encode() for a in args]) == (result.line_bytes, result.status) == (done.stdout,
                                                                                             done.returncode)
    c_before = c_call_medians(library_bench)
    figures = {name: {way: [] for way in ("evaluate", "ctypes", "subprocess", "many")} for name, _ in CASES}
    for _ in range(rounds):
        for name, args in CASES:
            encoded = [a.encode() for a in args]
            rows = [args] * MANY_ROWS
            figures[name]["evaluate"].append(per_call(lambda: vintrel.evaluate(*args), 200_000))
            figures[name]["ctypes"].append(per_call(lambda: snippet(encoded), 20_000))
            figures[name]["subprocess"].append(
                per_call(lambda: subprocess.run([executable, *args], stdout=subprocess.PIPE, check=False), 100,
                         time.perf_counter))
            figures[name]["many"].append(per_call(lambda: vintrel.evaluate_many(rows), 200) / MANY_ROWS)
    c_after = c_call_medians(library_bench)

    print("| Arguments | `evaluate` | ctypes snippet | ctypes / evaluate | `subprocess.run` | subprocess / evaluate "
          "| `evaluate_many` per row | C call | many / C |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for i, (name, _) in enumerate(CASES):
        median = {way: statistics.median(values) for way, values in figures[name].items()}
        c_call = statistics.median([c_before[i], c_after[i]])
        print(f"| `{name}` | {median['evaluate']:.0f} ns | {median['ctypes']:.0f} ns "
              f"| {median['ctypes'] / median['evaluate']:.1f} | {median['subprocess'] / 1000:.0f} µs "
              f"| {median['subprocess'] / median['evaluate']:,.0f} | {median['many']:.0f} ns | {c_call:.0f} ns "
              f"| {median['many'] / c_call:.2f} |")
    print(f"\nPython {sys.version.split()[0]}, {rounds} rounds; CPU time but for subprocess.run; C call before and after: "
          + ", ".join(f"{b:.0f}/{a:.0f} ns" for b, a in zip(c_before, c_after)))


if __name__ == "__main__":
    main()
