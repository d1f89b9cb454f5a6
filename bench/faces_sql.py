#!/usr/bin/python3
"""The SQL faces of bench/faces.sh, in CPU time per row. Each workload is a table of its
records (NAME.copy of bench/faces_workloads.py: the field count n, then a0, a1, ...), and
each face one query over it that evaluates every row,

    SELECT sum(length(CASE n WHEN 3 THEN vintrel(a0, a1, a2) WHEN ... END)) FROM w_NAME

and its floor the same query over a built-in function of the same arity in place of
vintrel (SQLite: max(); PostgreSQL: concat()).

    faces_sql.py sqlite-tables DB FOLDER                 makes the tables in a new SQLite file
    faces_sql.py sqlite SQLITE3 DB MODULE FOLDER NAME...  one round: sqlite3's .timer (user and
                                                         system time of the shell)
    faces_sql.py postgresql-tables PSQL FOLDER MODULE SCRIPT
                                                         makes the tables (PGHOST etc. set), and
                                                         the functions of the extension's SCRIPT
                                                         from the built MODULE where it is
    faces_sql.py postgresql PSQL FOLDER NAME...          one round: the server process's own CPU
                                                         time (/proc/self/schedstat, read by
                                                         the server), without parallel workers
                                                         or JIT

A round prints face TAB workload TAB ns for the face and its floor. Before the timed
queries, a round calls each function once with every arity and reads each table, so that
loading the module, looking the functions up and reading the tables' first pages fall on no
timed query.
"""
import re
import sqlite3
import subprocess
import sys
from pathlib import Path

from faces_workloads import unescape

FLOOR_FUNCTION = {"sqlite": "max", "postgresql": "concat"}
ONE = "'1'"  # an argument of the warm-up calls: a text in both databases


def copy_rows(path):
    """The rows of NAME.copy: the count, then the fields, None for \\N."""
    rows = []
    for line in Path(path).read_bytes().split(b"\n")[:-1]:
        fields = line.split(b"\t")
        rows.append([int(fields[0])] + [None if f == b"\\N" else unescape(f).decode("utf-8") for f in fields[1:]])
    return rows


def names(folder):
    return sorted(path.name.split(".")[0] for path in Path(folder).glob("*.copy"))


def columns(folder):
    return len(Path(folder, names(folder)[0] + ".copy").read_text(encoding="utf-8").split("\n")[0].split("\t")) - 1


def query(database, function, name, arities):
    length = "length" if database == "sqlite" else "octet_length"
    branches = " ".join(f"WHEN {n} THEN {function}({', '.join(f'a{i}' for i in range(n))})" for n in sorted(arities))
    return f"SELECT sum({length}(CASE n {branches} END)) FROM w_{name};"


def arities(folder, name):
    return {int(line.split(b"\t", 1)[0]) for line in Path(folder, name + ".copy").read_bytes().split(b"\n")[:-1]}


def warm_up(database, folder, workloads):
    every = sorted(set().union(*(arities(folder, name) for name in workloads)))
    calls = [f"{function}({', '.join([ONE] * n)})" for n in every for function in ("vintrel", FLOOR_FUNCTION[database])]
    return f"SELECT {', '.join(calls)};" + "".join(f" SELECT count(*) FROM w_{name};" for name in workloads)


def table_sql(name, count):
    return f"CREATE TABLE w_{name} (n integer, {', '.join(f'a{i} text' for i in range(count))})"


def sqlite_tables(database, folder):
    count = columns(folder)
    with sqlite3.connect(database) as connection:
        for name in names(folder):
            connection.execute(table_sql(name, count))
            connection.executemany(f"INSERT INTO w_{name} VALUES ({', '.join('?' * (count + 1))})",
                                   copy_rows(Path(folder, name + ".copy")))


def sqlite_round(shell, database, module, folder, workloads):
    script = [f".load {module}", warm_up("sqlite", folder, workloads), ".timer on"]
    order = []
    for name in workloads:
        for face, function in (("sqlite", "vintrel"), ("sqlite floor", FLOOR_FUNCTION["sqlite"])):
            script.append(query("sqlite", function, name, arities(folder, name)))
            order.append((face, name))
    out = subprocess.run([shell, "-batch", database], input="\n".join(script) + "\n", stdout=subprocess.PIPE,
                         text=True, check=True).stdout
    times = [float(user) + float(system)
             for user, system in re.findall(r"^Run Time: real [0-9.]+ user ([0-9.]+) sys ([0-9.]+)", out, re.M)]
    if len(times) != len(order):
        sys.exit(f"faces_sql.py: sqlite3 gave {len(times)} timings for {len(order)} queries:\n{out}")
    rows = {name: Path(folder, name + ".copy").read_bytes().count(b"\n") for name in workloads}
    for (face, name), seconds in zip(order, times):
        print(f"{face}\t{name}\t{seconds * 1e9 / rows[name]:.2f}", flush=True)


def psql(program, script):
    return subprocess.run([program, "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", "postgres"], input=script,
                          stdout=subprocess.PIPE, text=True, check=True).stdout


def postgresql_tables(program, folder, module, extension_script):
    # The extension's functions taken from the module where the build put it: nothing is
    # installed where the server's own extensions are, which a package's test beside this
    # run may be installing and removing.
    functions = [line for line in Path(extension_script).read_text(encoding="utf-8").split("\n")
                 if not line.startswith("\\echo")]
    count = columns(folder)
    script = ["\n".join(functions).replace("MODULE_PATHNAME", str(Path(module).resolve()))]
    for name in names(folder):
        script.append(table_sql(name, count) + ";")
        script.append(f"\\copy w_{name} FROM '{Path(folder, name + '.copy').resolve()}'")
        script.append(f"VACUUM ANALYZE w_{name};")
    psql(program, "\n".join(script) + "\n")


def postgresql_round(program, folder, workloads):
    clock = "SELECT split_part(pg_read_file('/proc/self/schedstat'), ' ', 1);"
    script = ["SET max_parallel_workers_per_gather = 0;", "SET jit = off;", "\\o /dev/null",
              warm_up("postgresql", folder, workloads), "\\o"]
    order = []
    for name in workloads:
        for face, function in (("postgresql", "vintrel"), ("postgresql floor", FLOOR_FUNCTION["postgresql"])):
            script += [clock, query("postgresql", function, name, arities(folder, name)), clock]
            order.append((face, name))
    values = psql(program, "\n".join(script) + "\n").split("\n")
    rows = {name: Path(folder, name + ".copy").read_bytes().count(b"\n") for name in workloads}
    for k, (face, name) in enumerate(order):
        before, _, after = values[3 * k:3 * k + 3]
        print(f"{face}\t{name}\t{(int(after) - int(before)) / rows[name]:.2f}", flush=True)


def main(arguments):
    mode = arguments[0]
    if mode == "sqlite-tables":
        sqlite_tables(arguments[1], arguments[2])
    elif mode == "sqlite":
        sqlite_round(*arguments[1:5], arguments[5:])
    elif mode == "postgresql-tables":
        postgresql_tables(*arguments[1:5])
    elif mode == "postgresql":
        postgresql_round(arguments[1], arguments[2], arguments[3:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
