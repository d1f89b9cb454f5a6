#!/usr/bin/python3
"""Draws the two charts of docs/performance.md from the benchmarks' own output: the
Markdown tables that bench/run.sh, bench/library.sh, bench/batch.sh and
node bench/js_evaluate.mjs print. Each input is such an output saved to a file, or a page
of docs/ that holds it; tables are told apart by their header row, and a table met later
replaces an earlier one of the same kind.

    bench/charts.py [--out FOLDER] FILE...       (FOLDER defaults to docs/)

writes FOLDER/startup.svg (the wall time of one run: the exit-only program, the least
correct program, vintrel, programs that start through the C library, and expr, a peer a
host would otherwise start) and FOLDER/per-evaluation.svg (what one evaluation costs in
each face, per case, on a logarithmic scale). The pages' charts are redrawn from their
own tables with

    bench/charts.py docs/performance.md docs/embedding.md docs/batch.md docs/javascript.md docs/python.md

Needs Debian's python3-matplotlib. The SVG is the same bytes for the same tables and the
same matplotlib.
"""
import re
import sys
from pathlib import Path

# A table's kind, by a text its header row holds.
KINDS = {
    "startup": "| case | instructions | floor | wall median |",
    "library": "| case | statistic | in process, no guard |",
    "batch": "| case | in process (vintrel_evaluate) | vintrel-batch |",
    "javascript": "| Arguments | Package, per call |",
    "python": "| Arguments | evaluate | ctypes snippet |",
}

# The faces of the second chart: (label, table kind, column, row statistic or None).
# A new face is one more line, with its benchmark's table in KINDS.
FACES = [
    ("process (posix_spawn to waitpid)", "library", "process start to exit", "median"),
    ("C library (vintrel_evaluate)", "library", "in process", "median"),
    ("batch filter (vintrel-batch, per record)", "batch", "vintrel-batch", None),
    ("JavaScript package (per call)", "javascript", "Package, per call", None),
    ("process from Node (spawnSync)", "javascript", "spawnSync of the executable", None),
    ("Python package (evaluate)", "python", "evaluate", None),
    ("Python package (evaluate_many, per row)", "python", "evaluate_many per row", None),
]
CASES = ["+ 7 5", "gt 10 9.5 bigger yes no", "lt <300 digits> 1e300"]
UNITS = {"ns": 1.0, "µs": 1e3, "us": 1e3, "ms": 1e6}


def cells(line):
    return [cell.strip().replace("`", "") for cell in line.strip().strip("|").split("|")]


def read_tables(paths):
    """{kind: [{column: text}]} from every table of a known kind in the files."""
    tables = {}
    for path in paths:
        lines = Path(path).read_text(encoding="utf-8").split("\n")
        for number, line in enumerate(lines):
            kind = next((k for k, header in KINDS.items() if line.replace("`", "").startswith(header)), None)
            if not kind:
                continue
            header = []
            for name in cells(line):
                # A repeated name (bench/run.sh's "floor" after each measure) takes the
                # name of the column before it as well: "wall median floor".
                header.append(f"{header[-1]} {name}" if name in header else name)
            rows = []
            for row in lines[number + 2:]:
                if not row.startswith("|"):
                    break
                rows.append(dict(zip(header, cells(row))))
            tables[kind] = rows
    return tables


def nanoseconds(text):
    match = re.fullmatch(r"([0-9][0-9,]*(?:\.[0-9]+)?)\s*(ns|µs|us|ms)", text)
    if not match:
        raise ValueError(f"not a time: {text!r}")
    return float(match.group(1).replace(",", "")) * UNITS[match.group(2)]


def find_row(rows, case, statistic=None):
    for row in rows:
        label = row.get("case", row.get("Arguments", ""))
        if label == case and (statistic is None or row.get("statistic") == statistic):
            return row
    return None


def setup_matplotlib():
    import matplotlib
    matplotlib.use("svg")
    matplotlib.rcParams.update({"svg.hashsalt": "vintrel", "svg.fonttype": "none", "font.size": 10})
    import matplotlib.pyplot as pyplot
    return pyplot


def startup_chart(pyplot, rows, out):
    own = find_row(rows, "+ 7 5 total")
    bars = [("exit-only program (the floor)", nanoseconds(own["wall median floor"]) / 1e3)]
    # The least correct program is timed in pairs against vintrel: its time is vintrel's
    # over the median ratio of those pairs.
    bars.append(("least correct program (derived)",
                 nanoseconds(own["wall median"]) / 1e3 / float(own["least correct: instructions median pair ratio"])))
    bars.append(("vintrel + 7 5 total", nanoseconds(own["wall median"]) / 1e3))
    for case, label in [("context: + 7 5 total, C library start-up", "vintrel started through the C library"),
                        ("context: do-nothing program, C library static", "do-nothing program, C library static"),
                        ("context: expr 7 + 5", "expr 7 + 5")]:
        row = find_row(rows, case)
        if row:
            bars.append((label, nanoseconds(row["wall median"]) / 1e3))
    figure, axes = pyplot.subplots(figsize=(7.5, 0.45 * len(bars) + 1.2))
    labels = [label for label, _ in bars][::-1]
    values = [value for _, value in bars][::-1]
    axes.barh(labels, values, color=["#8c8c8c" if "vintrel" not in l else "#2a6fb0" for l in labels])
    for position, value in enumerate(values):
        axes.text(value, position, f" {value:.1f} µs", va="center")
    axes.set_xlabel("wall time of one run, posix_spawn to wait4, median (µs)")
    axes.set_xlim(0, max(values) * 1.2)
    axes.set_title("One run from start to exit (bench/run.sh)")
    figure.tight_layout()
    figure.savefig(out / "startup.svg", metadata={"Date": None})
    pyplot.close(figure)


def faces_chart(pyplot, tables, out):
    faces = []
    for label, kind, column, statistic in FACES:
        values = []
        for case in CASES:
            row = find_row(tables.get(kind, []), case, statistic)
            values.append(nanoseconds(row[column]) if row and row.get(column) else None)
        if any(value is not None for value in values):
            faces.append((label, values))
    figure, axes = pyplot.subplots(figsize=(7.5, 0.75 * len(faces) + 1.8))
    height = 0.8 / len(CASES)
    colours = ["#2a6fb0", "#e08a1e", "#4c9a2a"]
    for c, case in enumerate(CASES):
        positions = [f + c * height for f in range(len(faces))]
        values = [values[c] or 0 for _, values in faces]
        axes.barh(positions, values, height=height, label=case, color=colours[c % len(colours)])
        for position, value in zip(positions, values):
            if value:
                text = (f" {value:.0f} ns" if value < 1e3 else f" {value / 1e3:.1f} µs" if value < 1e6
                        else f" {value / 1e6:.2f} ms")
                axes.text(value, position, text, va="center", fontsize=8)
    axes.set_yticks([f + height * (len(CASES) - 1) / 2 for f in range(len(faces))])
    axes.set_yticklabels([label for label, _ in faces])
    axes.invert_yaxis()
    axes.set_xscale("log")
    axes.set_xlim(10, 2e7)
    axes.set_xlabel("time per evaluation, median (ns, logarithmic)")
    axes.set_title("One evaluation in each face")
    axes.legend(loc="upper center", bbox_to_anchor=(0.5, -0.14), ncol=len(CASES), fontsize=8, frameon=False)
    figure.tight_layout()
    figure.savefig(out / "per-evaluation.svg", metadata={"Date": None})
    pyplot.close(figure)


def main(arguments):
    out = Path("docs")
    if arguments[:1] == ["--out"]:
        out, arguments = Path(arguments[1]), arguments[2:]
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    tables = read_tables(arguments)
    if "startup" not in tables:
        print("bench/charts.py: no table of bench/run.sh in the files given", file=sys.stderr)
        return 1
    out.mkdir(parents=True, exist_ok=True)
    pyplot = setup_matplotlib()
    startup_chart(pyplot, tables["startup"], out)
    faces_chart(pyplot, tables, out)
    print(f"bench/charts.py: {out / 'startup.svg'}, {out / 'per-evaluation.svg'} "
          f"(tables: {', '.join(sorted(tables))})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
