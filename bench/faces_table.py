#!/usr/bin/python3
"""The table of bench/faces.sh from its rounds: for each face and workload the median over
the rounds of the CPU time per evaluation, its floor's, and the ratios

    x C call          the face / the C call
    x C call + floor  the face / (the C call + the face's floor): 1 is the least possible
    process / face    a process start of vintrel / the face: how many times faster

Writes OUT/faces.tsv (the run's facts as "# key<TAB>value" lines, then the table; what
bench/charts.py reads) and OUT/faces.md (the same as Markdown, which it prints).

    faces_table.py META.tsv RAW.tsv OUT

RAW.tsv holds face TAB workload TAB ns TAB round, as the faces' rounds print them.
"""
import statistics
import sys
from collections import defaultdict
from pathlib import Path

# The faces in the order of the table: key in the rounds' output, label, key of its floor.
FACES = [
    ("process", "process start of vintrel", "process floor"),
    ("c", "C call (libvintrel)", None),
    ("batch", "vintrel-batch, per record", "batch floor"),
    ("python evaluate", "Python evaluate", "python evaluate floor"),
    ("python evaluate_many", "Python evaluate_many, per row", "python evaluate_many floor"),
    ("js", "JavaScript package, per call", "js floor"),
    ("sqlite", "SQLite extension, per row", "sqlite floor"),
    ("postgresql", "PostgreSQL extension, per row", "postgresql floor"),
]
WORKLOADS = [("gt", "gt 10 9.5 bigger yes no"), ("add", "+ 7 5"), ("digits", "lt <300 digits> 1e300"),
             ("mixed", "mixed records")]
GOAL = 1.15  # a face's most, as a multiple of the C call plus its floor
COLUMNS = ["face", "workload", "ns per evaluation", "floor ns", "x C call", "x C call + floor", "process / face",
           "within 1.15"]


def medians(raw):
    values = defaultdict(list)
    for line in Path(raw).read_text(encoding="utf-8").split("\n"):
        if line:
            face, workload, ns, _ = line.split("\t")
            values[face, workload].append(float(ns))
    return {key: statistics.median(v) for key, v in values.items()}


def rows(median):
    table = []
    for face, label, floor in FACES:
        for workload, workload_label in WORKLOADS:
            cost = median.get((face, workload))
            c_call = median.get(("c", workload))
            if cost is None or c_call is None:
                continue
            floor_ns = median.get((floor, workload)) if floor else None
            process = median.get(("process", workload))
            to_floor = cost / (c_call + floor_ns) if floor_ns is not None else None
            within = "" if to_floor is None else "yes" if to_floor <= GOAL else "no"
            table.append([label, workload_label, f"{cost:.1f}", "" if floor_ns is None else f"{floor_ns:.1f}",
                          f"{cost / c_call:,.2f}" if cost < 100 * c_call else f"{cost / c_call:,.0f}", "" if to_floor is None else f"{to_floor:.2f}",
                          "" if process is None else f"{process / cost:,.0f}", within])
    return table


def nanoseconds_text(text):
    value = float(text)
    return f"{value:,.0f} ns" if value < 1e4 else f"{value / 1e3:,.0f} µs"


def main():
    meta_path, raw, out = sys.argv[1:4]
    meta = [line.split("\t", 1) for line in Path(meta_path).read_text(encoding="utf-8").split("\n") if line]
    table = rows(medians(raw))
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    (out / "faces.tsv").write_text("".join(f"# {key}\t{value}\n" for key, value in meta) + "\t".join(COLUMNS) + "\n"
                                   + "".join("\t".join(row) + "\n" for row in table), encoding="utf-8")
    facts = dict(meta)
    lines = [f"CPU time per evaluation, median of {facts['rounds']} rounds of {facts['records']} records per workload "
             f"({facts['process starts']} process starts); {facts['date']}, {facts['machine']}, load average "
             f"{facts['load at the start']} at the start and {facts['load at the end']} at the end"
             + (f"; left out: {facts['left out']}" if "left out" in facts else "") + ".",
             "",
             "| Face | Workload | Per evaluation | Floor | × C call | × (C call + floor) | Process start ÷ face "
             "| Within 1.15 |",
             "|---|---|---:|---:|---:|---:|---:|---|"]
    for label, workload, cost, floor_ns, to_c, to_floor, process, within in table:
        lines.append(f"| {label} | `{workload}` | {nanoseconds_text(cost)} | "
                     f"{nanoseconds_text(floor_ns) if floor_ns else ''} | {to_c} | {to_floor} | {process} | {within} |")
    text = "\n".join(lines) + "\n"
    (out / "faces.md").write_text(text, encoding="utf-8")
    print(text, end="")
    print(f"\nSaved: {out / 'faces.tsv'}, {out / 'faces.md'}")


if __name__ == "__main__":
    main()
