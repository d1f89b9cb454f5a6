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

and beside each NAME.tsv, NAME.copy: the same records for PostgreSQL's COPY and SQLite,
one column for the record's field count and one per field, \\N where a record has fewer.

    faces_workloads.py MAKE_RECORDS FOLDER RECORDS
"""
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
