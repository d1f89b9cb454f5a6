#!/usr/bin/python3
"""The table of bench/faces.sh from its rounds: for each face and workload the median over
the rounds of the CPU time per evaluation, its floor's, and the ratios

    x C call          the face / the C call
    x C call + floor  the face / (the C call + the face's floor): 1 is the least possible;
                      for the JavaScript faces, whose floor makes the module's call itself,
                      the face / its floor
    process / face    a process start of vintrel / the face: how many times faster

Writes OUT/faces.tsv (the run's facts as "# key<TAB>value" lines, then the table) and
OUT/faces.md, which it prints: a line with the run's date, machine and load, the table
"which way to call it" (each face's range over the workloads) and the whole table in
Markdown. bench/charts.py reads either. With --page, the page's blocks between the lines
"<!-- faces answer: begin -->" and "<!-- faces answer: end -->" and between
"<!-- faces table: begin -->" and "<!-- faces table: end -->" are replaced by the caption
with the first table and with the second.

    faces_table.py [--page PAGE] META.tsv RAW.tsv OUT

RAW.tsv holds face TAB workload TAB ns TAB round, as the faces' rounds print them.
"""
import statistics
import sys
from collections import defaultdict
from pathlib import Path

# The faces in the order of the table: key in the rounds' output, label, key of its floor,
# the host situation it answers, and what the host calls (None for a row that only
# explains another).
FACES = [
    ("process", "process start of vintrel", "process floor",
     "a shell script, make, any program that starts programs", "`vintrel` (the executable)"),
    ("c", "C call (libvintrel)", None,
     "C, C++, Rust or another language that calls C functions directly", "`vintrel_evaluate()` of libvintrel"),
    ("batch", "vintrel-batch, per record", "batch floor",
     "many records in a file or a pipe: shell, awk, GNU parallel, a data engine", "`vintrel-batch`"),
    ("python evaluate", "Python evaluate", "python evaluate floor",
     "Python, one evaluation at a time", "`vintrel.evaluate()`"),
    ("python evaluate_many", "Python evaluate_many, per row", "python evaluate_many floor",
     "Python, a list or column of rows (pandas, Dask)", "`vintrel.evaluate_many()`"),
    ("python evaluate list", "Python [evaluate(*r) for r in rows], per row", "python evaluate list floor",
     "Python, a list of rows, each result kept", "`[vintrel.evaluate(*r) for r in rows]`"),
    ("python evaluate_many chunks", "Python evaluate_many, 2,000 rows a call", "python evaluate_many chunks floor",
     None, None),
    ("js", "JavaScript package, per call", "js floor",
     "Node, one evaluation at a time", "`evaluate()` of the npm package"),
    ("js line", "JavaScript package, evaluateLine", "js floor",
     "Node, when only the line is needed", "`evaluateLine()` of the npm package"),
    ("js module", "JavaScript, the module's call alone", "js floor", None, None),
    ("js browser", "JavaScript package in Chromium, per call", "js browser floor",
     "a browser page or worker", "`evaluate()` of the npm package"),
    ("js browser line", "JavaScript package in Chromium, evaluateLine", "js browser floor",
     "a browser, when only the line is needed", "`evaluateLine()` of the npm package"),
    ("js browser module", "JavaScript in Chromium, the module's call alone", "js browser floor", None, None),
    ("sqlite", "SQLite extension, per row", "sqlite floor",
     "a query in SQLite", "`vintrel()` of the SQLite extension"),
    ("postgresql", "PostgreSQL extension, per row", "postgresql floor",
     "a query in PostgreSQL", "`vintrel()` of the PostgreSQL extension"),
]
PAGE_BLOCKS = ("faces answer", "faces table")  # <!-- NAME: begin --> ... <!-- NAME: end -->
WORKLOADS = [("gt", "gt 10 9.5 bigger yes no"), ("add", "+ 7 5"), ("digits", "lt <300 digits> 1e300"),
             ("mixed", "mixed records"), ("text", "non-ASCII texts")]
GOAL = 1.15  # a face's most, as a multiple of the C call plus its floor
# The floors that make the module's call themselves: the face's yardstick is the floor
# alone, and its goal at most 1.2 times it.
FLOORS_WITH_THE_CALL = {"js floor", "js browser floor"}
GOAL_WITH_THE_CALL = 1.2
COLUMNS = ["face", "workload", "ns per evaluation", "floor ns", "x C call", "x C call + floor", "process / face",
           "within its goal"]


def medians(raw):
    values = defaultdict(list)
    for line in Path(raw).read_text(encoding="utf-8").split("\n"):
        if line:
            face, workload, ns, _ = line.split("\t")
            values[face, workload].append(float(ns))
    return {key: statistics.median(v) for key, v in values.items()}


def rows(median):
    table = []
    for face, label, floor, situation, _ in FACES:
        for workload, workload_label in WORKLOADS:
            cost = median.get((face, workload))
            c_call = median.get(("c", workload))
            if cost is None or c_call is None:
                continue
            floor_ns = median.get((floor, workload)) if floor else None
            process = median.get(("process", workload))
            with_call = floor in FLOORS_WITH_THE_CALL
            to_floor = None if floor_ns is None else cost / (floor_ns if with_call else c_call + floor_ns)
            goal = GOAL_WITH_THE_CALL if with_call else GOAL
            # The goal is a face's; a row that explains another has none.
            within = "" if to_floor is None or situation is None else "yes" if to_floor <= goal else "no"
            table.append([label, workload_label, f"{cost:.1f}", "" if floor_ns is None else f"{floor_ns:.1f}",
                          f"{cost / c_call:,.2f}" if cost < 100 * c_call else f"{cost / c_call:,.0f}", "" if to_floor is None else f"{to_floor:.2f}",
                          "" if process is None else f"{process / cost:,.0f}", within])
    return table


def nanoseconds_text(value):
    return f"{value:,.0f} ns" if value < 1e4 else f"{value / 1e3:,.0f} µs"


def span(values, text):
    low, high = min(values), max(values)
    return text(low) if text(low) == text(high) else f"{text(low)} to {text(high)}"


def answer(median):
    """The table "which way to call it": each face's range over the workloads."""
    lines = ["| Host situation | Call | CPU time per evaluation | Times faster than a process start |",
             "|---|---|---:|---:|"]
    for face, _, _, situation, call in FACES:
        if situation is None:  # a figure that explains another, not a way to call
            continue
        costs = [median[face, w] for w, _ in WORKLOADS if (face, w) in median]
        faster = [median["process", w] / median[face, w] for w, _ in WORKLOADS
                  if (face, w) in median and ("process", w) in median]
        if costs:
            lines.append(f"| {situation} | {call} | {span(costs, nanoseconds_text)} | "
                         f"{span(faster, lambda x: f'{x:,.0f}') if faster else ''} |")
    return lines


def caption(facts):
    return (f"Run: {facts['date']} · {facts['machine']} · load average {facts['load at the start']} at the start, "
            f"{facts['load at the end']} at the end · {facts['records']} records per workload, median of "
            f"{facts['rounds']} rounds ({facts['process starts']} process starts per workload and round) · CPU time per evaluation"
            + (" (in Chromium the page's clock: a browser has no CPU time)" if "browser" in facts else "")
            + (f" · left out: {facts['left out']}" if "left out" in facts else ""))


def main(arguments):
    page = None
    if arguments[:1] == ["--page"]:
        page, arguments = Path(arguments[1]), arguments[2:]
    meta_path, raw, out = arguments
    meta = [line.split("\t", 1) for line in Path(meta_path).read_text(encoding="utf-8").split("\n") if line]
    facts = dict(meta)
    median = medians(raw)
    table = rows(median)
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    (out / "faces.tsv").write_text("".join(f"# {key}\t{value}\n" for key, value in meta + [["caption", caption(facts)]])
                                   + "\t".join(COLUMNS) + "\n" + "".join("\t".join(row) + "\n" for row in table),
                                   encoding="utf-8")
    first = [caption(facts) + ".", ""] + answer(median)
    second = [caption(facts) + ".", "",
              "| Face | Workload | Per evaluation | Floor | × C call | × (C call + floor) | Process start ÷ face "
              "| Within its goal |",
              "|---|---|---:|---:|---:|---:|---:|---|"]
    for label, workload, cost, floor_ns, to_c, to_floor, process, within in table:
        second.append(f"| {label} | `{workload}` | {nanoseconds_text(float(cost))} | "
                      f"{nanoseconds_text(float(floor_ns)) if floor_ns else ''} | {to_c} | {to_floor} | {process} "
                      f"| {within} |")
    text = "\n".join(first + [""] + second[2:]) + "\n"  # one caption for both
    (out / "faces.md").write_text(text, encoding="utf-8")
    print(text, end="")
    print(f"\nSaved: {out / 'faces.tsv'}, {out / 'faces.md'}")
    if page is not None:
        content = page.read_text(encoding="utf-8")
        for name, block in zip(PAGE_BLOCKS, ["\n".join(first) + "\n", "\n".join(second) + "\n"]):
            begin, end = f"<!-- {name}: begin -->\n", f"<!-- {name}: end -->"
            before, rest = content.split(begin, 1)
            content = before + begin + block + end + rest.split(end, 1)[1]
        page.write_text(content, encoding="utf-8")
        print(f"Written into {page}")


if __name__ == "__main__":
    main(sys.argv[1:])
