#!/usr/bin/python3
"""Draws the two charts of docs/performance.md from the benchmarks' own output: the
start-up table that bench/run.sh prints, and the table of one run of bench/faces.sh (its
faces.tsv, or the same table as faces.md or in a page). Each input is such an output saved
to a file, or a page of docs/ that holds it; tables are told apart by their header row,
and a table met later replaces an earlier one of the same kind.

    bench/charts.py [--out FOLDER] FILE...       (FOLDER defaults to docs/)

writes FOLDER/startup.svg (the wall time of one run: the exit-only program, the least
correct program, vintrel, programs that start through the C library, and expr, a peer a
host would otherwise start) and FOLDER/per-evaluation.svg (the CPU time of one evaluation
in each face, per workload, on a logarithmic scale, with the C call plus the face's floor
marked, and the run's date, machine and load as its caption), each from one run. The
page's charts are redrawn from its own tables with

    bench/charts.py docs/performance.md

and after a run of bench/faces.sh, the second from it with

    bench/charts.py docs/performance.md build/bench/faces/faces.tsv

Needs Debian's python3-matplotlib. The SVG is the same bytes for the same tables and the
same matplotlib.
"""
import re
import sys
import textwrap
from pathlib import Path

# A table's kind, by a text its header row holds.
KINDS = {
    "startup": "| case | instructions | floor | wall median |",
    "faces": "| Face | Workload | Per evaluation | Floor |",
}
# The caption of a faces table: the line of bench/faces.sh's output that starts so.
CAPTION = "Run: "
# The workloads of bench/faces.sh in the order of the bars.
WORKLOADS = ["gt 10 9.5 bigger yes no", "+ 7 5", "lt <300 digits> 1e300", "mixed records", "non-ASCII texts"]
# The tab-separated faces.tsv's columns, by the Markdown table's.
TSV_COLUMNS = {"face": "Face", "workload": "Workload", "ns per evaluation": "Per evaluation", "floor ns": "Floor",
               "x C call": "× C call", "x C call + floor": "× (C call + floor)"}
UNITS = {"ns": 1.0, "µs": 1e3, "us": 1e3, "ms": 1e6}


def cells(line):
    return [cell.strip().replace("`", "") for cell in line.strip().strip("|").split("|")]


def read_faces_tsv(text):
    """The rows of bench/faces.sh's faces.tsv as the Markdown table's, and its caption."""
    caption = ""
    header = None
    rows = []
    for line in text.split("\n"):
        if line.startswith("# caption\t"):
            caption = line.split("\t", 1)[1]
        elif line and not line.startswith("#"):
            if header is None:
                header = [TSV_COLUMNS.get(name, name) for name in line.split("\t")]
            else:
                row = dict(zip(header, line.split("\t")))
                for column in ("Per evaluation", "Floor"):
                    row[column] = f"{row[column]} ns" if row[column] else ""
                rows.append(row)
    return rows, caption


def read_tables(paths):
    """{kind: [{column: text}]} from every table of a known kind in the files, and
    {kind: caption} for the faces tables."""
    tables = {}
    captions = {}
    for path in paths:
        text = Path(path).read_text(encoding="utf-8")
        if path.endswith(".tsv"):
            tables["faces"], captions["faces"] = read_faces_tsv(text)
            continue
        lines = text.split("\n")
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
            if kind == "faces":
                captions[kind] = next((l.rstrip(".") for l in reversed(lines[:number]) if l.startswith(CAPTION)), "")
    return tables, captions


def nanoseconds(text):
    match = re.fullmatch(r"([0-9][0-9,]*(?:\.[0-9]+)?)\s*(ns|µs|us|ms)", text.strip())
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


def faces_chart(pyplot, rows, caption, out):
    faces = []
    for row in rows:
        if row["Face"] not in [label for label, _ in faces]:
            faces.append((row["Face"], {}))
        least = ""
        if row.get("Floor"):
            # The C call plus the face's floor: the face over it is the table's ratio.
            least = nanoseconds(row["Per evaluation"]) / float(row["× (C call + floor)"])
        dict(faces)[row["Face"]][row["Workload"]] = (nanoseconds(row["Per evaluation"]), least)
    figure, axes = pyplot.subplots(figsize=(8, 0.8 * len(faces) + 2.2))
    height = 0.8 / len(WORKLOADS)
    colours = ["#2a6fb0", "#e08a1e", "#4c9a2a", "#8e4ca8", "#c23b3b"]
    for w, workload in enumerate(WORKLOADS):
        positions = [f + w * height for f in range(len(faces))]
        values = [figures.get(workload, (0, ""))[0] for _, figures in faces]
        axes.barh(positions, values, height=height, label=workload, color=colours[w % len(colours)])
        leasts = [(p, figures[workload][1]) for p, (_, figures) in zip(positions, faces)
                  if workload in figures and figures[workload][1]]
        if leasts:
            axes.scatter([least for _, least in leasts], [p for p, _ in leasts], marker="|", s=60, color="black",
                         zorder=3, label="C call + the face's floor (JavaScript: its floor, the call in it)" if w == 0 else None)
        for position, value in zip(positions, values):
            if value:
                text = (f" {value:.0f} ns" if value < 1e3 else f" {value / 1e3:.1f} µs" if value < 1e6
                        else f" {value / 1e6:.2f} ms")
                axes.text(value, position, text, va="center", fontsize=7)
    axes.set_yticks([f + height * (len(WORKLOADS) - 1) / 2 for f in range(len(faces))])
    axes.set_yticklabels([label for label, _ in faces])
    axes.invert_yaxis()
    axes.set_xscale("log")
    axes.set_xlim(10, 2e7)
    axes.set_xlabel("CPU time per evaluation, median over the rounds (ns, logarithmic)")
    axes.set_title("One evaluation in each face, one run of bench/faces.sh")
    axes.legend(loc="upper center", bbox_to_anchor=(0.5, -0.1), ncol=3, fontsize=8, frameon=False)
    figure.tight_layout(rect=(0, 0.05, 1, 1))
    figure.text(0.5, 0.01, textwrap.fill(caption.removeprefix(CAPTION), 120), ha="center", va="bottom", fontsize=7)
    figure.savefig(out / "per-evaluation.svg", metadata={"Date": None})
    pyplot.close(figure)


def main(arguments):
    out = Path("docs")
    if arguments[:1] == ["--out"]:
        out, arguments = Path(arguments[1]), arguments[2:]
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    tables, captions = read_tables(arguments)
    if not tables:
        print("bench/charts.py: no table of bench/run.sh or bench/faces.sh in the files given", file=sys.stderr)
        return 1
    out.mkdir(parents=True, exist_ok=True)
    pyplot = setup_matplotlib()
    drawn = []
    if "startup" in tables:
        startup_chart(pyplot, tables["startup"], out)
        drawn.append(str(out / "startup.svg"))
    if "faces" in tables:
        faces_chart(pyplot, tables["faces"], captions["faces"], out)
        drawn.append(str(out / "per-evaluation.svg"))
    print(f"bench/charts.py: {', '.join(drawn)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
