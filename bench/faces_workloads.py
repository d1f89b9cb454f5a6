#!/usr/bin/python3
"""Writes the workloads of bench/faces.sh into FOLDER, RECORDS records each, as
vintrel-batch records (LF, TAB, the escapes \\t \\n \\r \\\\), which every face reads:

  gt       gt 10 9.5 bigger yes no, each time
  add      + 7 5, each time
  digits   lt <300 digits> 1e300, each time
  mixed    records of tests/engines/make_records.py (every function family, operands that
           are and are not numbers, escapes, long fields), those whose fields are UTF-8
           text, so that every face takes them as strings (a database's text, a str, a
           JavaScript string) and none needs its bytes form, and that have at most six
           fields (the most that vintrel reads, and that the SQLite function takes)
  text     records of texts that are not ASCII (Latin, Greek, Japanese, emoji, Arabic-Indic
           digits; some long, so that some lines pass 64 bytes): comparisons, searches and
           assignments of them, so that every face encodes and decodes UTF-8 beyond ASCII
           (make_records.py's bytes beyond ASCII are not UTF-8, so "mixed" has none)

and beside each NAME.tsv, NAME.copy: the same records for PostgreSQL's COPY and SQLite,
one column for the record's field count and one per field, \\N where a record has fewer.

    faces_workloads.py MAKE_RECORDS FOLDER RECORDS
"""
import random
import subprocess
import sys
from pathlib import Path

sys.path.append(str(Path(__file__).resolve().parent.parent / "tests" / "engines"))
from batch_fields import escape, unescape  # noqa: E402  (also faces_python.py's and faces_sql.py's)

FIXED = {
    "gt": ["gt", "10", "9.5", "bigger", "yes", "no"],
    "add": ["+", "7", "5"],
    "digits": ["lt", "1234567890" * 30, "1e300"],
}
MOST_FIELDS = 6

TEXT_FUNCTIONS = ["equals", "is", "contains", "startswith", "gt", "lt", "assign", "+"]
TEXT_OPERANDS = ["Gr\u00f6\u00dfe", "gr\u00f6\u00dfe", "na\u00efve caf\u00e9", "caf\u00e9",
                 "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8", "\u65e5\u672c",
                 "\U0001F600 smile", "\U0001F600", "\u03a9mega", "\u0661\u0662\u0663", "10", "9.5",
                 "\u20ac" * 30, "\u00fc" * 120]
TEXT_NAMES = ["r\u00e9sultat", "Ergebnis", "\u7d50\u679c", "result"]
TEXT_ANSWERS = ["ja", "nein", "\u2713", "\u2717", "\u00f6ui", "non"]


def text(count):
    """count records with texts beyond ASCII, the same ones every time (a fixed seed)."""
    rng = random.Random(36)
    records = []
    for _ in range(count):
        function = rng.choice(TEXT_FUNCTIONS)
        if function == "assign":
            fields = [function, rng.choice(TEXT_OPERANDS), rng.choice(TEXT_NAMES)]
        else:
            fields = [function, rng.choice(TEXT_OPERANDS), rng.choice(TEXT_OPERANDS), rng.choice(TEXT_NAMES)]
            if function != "+":
                fields += [rng.choice(TEXT_ANSWERS), rng.choice(TEXT_ANSWERS)]
        records.append([field.encode() for field in fields])
    return records


def mixed(make_records, count):
    """count records of make_records.py whose fields are UTF-8, each as its fields."""
    records = []
    generated = count * 2 + 100
    while len(records) < count:
        out = subprocess.run([sys.executable, make_records, str(generated)], stdout=subprocess.PIPE,
                             check=True).stdout
        records.clear()
        for line in out.split(b"\n")[:-1]:
            if line.endswith(b"\r"):  # vintrel-batch drops a CR before the LF
                line = line[:-1]
            fields = [unescape(field) for field in line.split(b"\t")]
            if len(fields) > MOST_FIELDS:
                continue
            try:
                for field in fields:
                    field.decode("utf-8")
            except UnicodeDecodeError:
                continue
            records.append(fields)
            if len(records) == count:
                break
        generated *= 2
    return records


def main():
    make_records, folder, count = sys.argv[1], Path(sys.argv[2]), int(sys.argv[3])
    folder.mkdir(parents=True, exist_ok=True)
    workloads = {name: [[f.encode() for f in fields]] * count for name, fields in FIXED.items()}
    workloads["mixed"] = mixed(make_records, count)
    workloads["text"] = text(count)
    columns = max(len(fields) for records in workloads.values() for fields in records)
    for name, records in workloads.items():
        (folder / f"{name}.tsv").write_bytes(b"".join(b"\t".join(escape(f) for f in fields) + b"\n"
                                                      for fields in records))
        (folder / f"{name}.copy").write_bytes(b"".join(
            b"\t".join([str(len(fields)).encode()] + [escape(f) for f in fields] + [b"\\N"] * (columns - len(fields)))
            + b"\n" for fields in records))
    print(columns)


if __name__ == "__main__":
    main()
