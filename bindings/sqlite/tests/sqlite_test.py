#!/usr/bin/python3
"""The SQLite extension in real SQLite: Python's sqlite3 module (Debian's /usr/bin/python3,
whose sqlite3 may load extensions) and the sqlite3 shell's .load.

    sqlite_test.py <built vintrel.so> <vectors.tsv from tests/vectors.py> [<sqlite3 shell>]

Checks, each failure named:
  - every vector, inserted as a row (TEXT where its bytes are UTF-8, else BLOB), gives
    through vintrel() and vintrel_status() the executable's line, byte for byte, and status;
  - INTEGER and REAL arguments read as SQLite's own spelling of them as text; NULL gives
    NULL; a NUL byte inside a BLOB or a TEXT is an SQL error; 0 or 7 arguments are refused;
    lines and BLOB arguments about the module's stack buffers are whole;
  - a refused call gives back the memory it took;
  - a generated column, an index and a view over the functions, also with
    trusted_schema off (which takes innocuous functions only), and the index used by a query;
  - a UTF-16 database gets the same answers;
  - the shell's .load, by the file name without its suffix, and its refusals.

Run with the extension built with AddressSanitizer (.ci/sql.sh), the shell started here
runs with it too, under the same preloaded runtime.
"""
import ctypes
import ctypes.util
import sqlite3
import subprocess
import sys

ERROR_LINE_START = b"error=Invalid Data."
failures = []


def check(name, got, wanted):
    if got != wanted:
        failures.append(f"{name}: got {got!r}, wanted {wanted!r}")


def connect(extension, encoding=None):
    connection = sqlite3.connect(":memory:")
    connection.text_factory = bytes  # lines that are not UTF-8 come back as they are
    if encoding:
        connection.execute(f"PRAGMA encoding = '{encoding}'")
    connection.enable_load_extension(True)
    connection.load_extension(extension)
    connection.enable_load_extension(False)
    return connection


def read_vectors(path):
    vectors = []
    with open(path, encoding="ascii") as lines:
        for line in lines:
            number, arguments, answer, status, utf8 = line.rstrip("\n").split("\t")
            vectors.append((int(number), [bytes.fromhex(a[1:]) for a in arguments.split(",")], bytes.fromhex(answer),
                            int(status), utf8 == "t"))
    return vectors


def check_vectors(connection, vectors, label):
    """Every vector as a row; the functions called with as many arguments as the row has
    (at most 6: the executable ignores the rest)."""
    columns = ", ".join(f"a{i}" for i in range(6))
    connection.execute(f"CREATE TABLE vectors (id INTEGER PRIMARY KEY, n INTEGER, {columns})")
    rows = []
    for number, arguments, _, _, _ in vectors:
        used = arguments[:6]
        # TEXT where the bytes are UTF-8, so that both ways in are taken; BLOB otherwise.
        values = []
        for argument in used:
            try:
                values.append(argument.decode("utf-8"))
            except UnicodeDecodeError:
                values.append(argument)
        rows.append([number, len(used)] + values + [None] * (6 - len(used)))
    connection.executemany(f"INSERT INTO vectors VALUES (?, ?, {', '.join('?' * 6)})", rows)
    # One CASE per function, its WHEN for each count of arguments.
    line_cases = " ".join(f"WHEN {c} THEN vintrel({', '.join(f'a{i}' for i in range(c))})" for c in range(1, 7))
    status_cases = " ".join(f"WHEN {c} THEN vintrel_status({', '.join(f'a{i}' for i in range(c))})"
                            for c in range(1, 7))
    got = {number: (line, status) for number, line, status in connection.execute(
        f"SELECT id, CASE n {line_cases} END, CASE n {status_cases} END FROM vectors ORDER BY id")}
    wrong = 0
    for number, arguments, line, status, _ in vectors:
        if got[number] != (line, status):
            wrong += 1
            if wrong <= 5:
                failures.append(f"{label} vector {number} {arguments!r}: got {got[number]!r}, "
                                f"the executable {(line, status)!r}")
    print(f"sqlite: {label}: {len(vectors) - wrong} of {len(vectors)} vectors give the executable's line and status")
    if wrong:
        failures.append(f"{label}: {wrong} vectors differ")


def check_types(connection):
    one = lambda sql, *parameters: connection.execute(sql, parameters).fetchone()[0]
    # INTEGER and REAL are read as SQLite writes them as text.
    check("REAL spelling", one("SELECT CAST(9.5 AS TEXT) || ' ' || CAST(10.0 AS TEXT) || ' ' || CAST(1e20 AS TEXT)"),
          b"9.5 10.0 1.0e+20")
    check("gt 9.5 10", one("SELECT vintrel('gt', 9.5, 10)"), b"result=false&copyright=Brellwin")
    check("assign of a REAL", one("SELECT vintrel('assign', 10.0)"), b"result=10.0&copyright=Brellwin")
    check("assign of 1e20", one("SELECT vintrel('assign', 1e20)"), b"result=1.0e+20&copyright=Brellwin")
    check("INTEGER arithmetic", one("SELECT vintrel('+', 2147483647, 1, 'sum')"),
          b"sum=-2147483648&copyright=Brellwin")
    check("status as INTEGER", one("SELECT typeof(vintrel_status('gt', 10, 9.5)) || vintrel_status('gt', 10, 9.5)"),
          b"integer1")
    check("line as TEXT", one("SELECT typeof(vintrel('+', 7, 5))"), b"text")
    check("bound parameters", one("SELECT vintrel(?, ?, ?, ?)", "*", 6, 7.0, "n"), b"n=42&copyright=Brellwin")
    # NULL anywhere gives NULL, also beside an argument with a NUL byte (below: an error).
    for sql in ("SELECT vintrel(NULL, 1, 2)", "SELECT vintrel('gt', NULL, 2)", "SELECT vintrel_status('gt', 1, NULL)",
                "SELECT vintrel('gt', 1, 2, 'r', 'yes', NULL)", "SELECT vintrel(x'00', NULL)",
                "SELECT vintrel_status('gt', x'3100', NULL)"):
        check(sql, one(sql), None)
    # BLOB arguments are their bytes, and the line keeps bytes that are not UTF-8.
    check("BLOB operand", one("SELECT vintrel('assign', x'ff80e9', 'v')"), b"v=\xff\x80\xe9&copyright=Brellwin")
    check("BLOB name", one("SELECT vintrel(x'6774', '10', '9.5')"), b"result=true&copyright=Brellwin")
    check("empty BLOB", one("SELECT vintrel('assign', x'')"), b"result=&copyright=Brellwin")
    # Lines about the 512 bytes the module writes on its stack (assign's line is its operand
    # and 26 bytes), and one far longer: the whole line, none of the stack past it.
    for operand_bytes in (485, 486, 487, 5000):
        operand = "7" * operand_bytes
        check(f"a line of {operand_bytes + 26} bytes", one("SELECT vintrel('assign', ?)", operand),
              b"result=" + operand.encode() + b"&copyright=Brellwin")
    check("long BLOBs", one("SELECT length(vintrel('assign', CAST(replace(hex(zeroblob(1500)), '0', 'a') AS BLOB), 'x', x'', x''))"), 3021)
    # BLOB arguments about the 1,024 bytes the module copies them to on its stack, each
    # taking its bytes and a terminating NUL there: 1,024 and 1,025 in all, over two,
    # three and four BLOBs (the fourth, an empty one, is ignored by assign).
    for blobs in ((b"assign", b"a" * 1016), (b"assign", b"a" * 1017), (b"assign", b"a" * 1014, b"v"),
                  (b"assign", b"a" * 1015, b"v"), (b"assign", b"a" * 1013, b"v", b""),
                  (b"assign", b"a" * 1014, b"v", b"")):
        name = blobs[2] if len(blobs) > 2 else b"result"
        check(f"BLOBs of {sum(len(b) + 1 for b in blobs)} bytes with their NULs",
              one(f"SELECT vintrel({', '.join('?' * len(blobs))})", *blobs),
              name + b"=" + blobs[1] + b"&copyright=Brellwin")
    # A NUL byte is an error, never a line cut at it: inside, first or last, in a BLOB or a
    # TEXT, a short one or one past the stack room, through either function.
    for sql, parameters in (("SELECT vintrel('assign', x'610062')", ()),
                            ("SELECT vintrel('assign', x'6100')", ()),
                            ("SELECT vintrel_status('gt', x'6100', '1')", ()),
                            ("SELECT vintrel('assign', x'0061')", ()),
                            ("SELECT vintrel_status('gt', CAST(x'310032' AS TEXT), 0)", ()),
                            ("SELECT vintrel_status('gt', '1', CAST(x'3100' AS TEXT))", ()),
                            ("SELECT vintrel('assign', ?)", ("a\0b",)),
                            ("SELECT vintrel('assign', ?, 'v')", (b"a" * 2000 + b"\0",)),
                            ("SELECT vintrel_status('gt', ?, x'00')", (b"1" * 2000,))):
        try:
            value = one(sql, *parameters)
            failures.append(f"{sql} {parameters!r:.40}: gave {value!r:.60} instead of an error")
        except sqlite3.OperationalError as error:
            check(f"{sql} {parameters!r:.40} error", "NUL byte" in str(error), True)
    # The argument counts the executable reads: 1 to 6.
    check("one argument", one("SELECT vintrel('gt')")[:len(ERROR_LINE_START)], ERROR_LINE_START)
    for sql in ("SELECT vintrel()", "SELECT vintrel_status(1, 2, 3, 4, 5, 6, 7)"):
        try:
            connection.execute(sql)
            failures.append(f"{sql}: accepted")
        except sqlite3.OperationalError as error:
            check(f"{sql} error", "wrong number of arguments" in str(error), True)


def check_refusals_give_memory_back(connection):
    """A refused call frees what it took: BLOBs past the stack room are copied to memory
    from SQLite, so a hundred calls refused for a NUL in a BLOB of a million bytes, through
    each function, must leave SQLite's memory in use where it was, not 100 MB higher."""
    library = ctypes.CDLL(ctypes.util.find_library("sqlite3"))
    library.sqlite3_memory_used.restype = ctypes.c_int64
    library.sqlite3_libversion.restype = ctypes.c_char_p
    # The library whose count is read must be the one Python's sqlite3 runs on.
    check("the SQLite library measured", library.sqlite3_libversion().decode(), sqlite3.sqlite_version)
    for function, arguments in (("vintrel", "'assign', zeroblob(1000000), 'v'"),
                                ("vintrel_status", "'gt', '1', zeroblob(1000000)")):
        sql = f"SELECT {function}({arguments})"
        used = []
        for calls in (1, 100):
            for _ in range(calls):
                try:
                    connection.execute(sql).fetchone()
                    failures.append(f"{sql}: gave an answer instead of an error")
                except sqlite3.OperationalError:
                    pass
            used.append(library.sqlite3_memory_used())
        if used[0] <= 0 or used[1] - used[0] >= 1000000:
            failures.append(f"{sql}: {used[0]} bytes in use after one refused call, {used[1] - used[0]} more "
                            "after 100 more (less than the million of one argument wanted)")


def check_schema(connection):
    """Deterministic and innocuous: a generated column, an index and a view, also where
    the schema is not trusted."""
    connection.executescript("""
        PRAGMA trusted_schema = OFF;
        CREATE TABLE prices (id INTEGER PRIMARY KEY, price TEXT, threshold TEXT,
                             above INTEGER GENERATED ALWAYS AS (vintrel_status('gt', price, threshold)) VIRTUAL);
        CREATE INDEX prices_verdict ON prices (vintrel('gt', price, threshold, 'verdict', 'above', 'below'));
        CREATE INDEX prices_above ON prices (above);
        CREATE VIEW verdicts AS SELECT id, vintrel('gt', price, threshold, 'verdict', 'above', 'below') AS line
                                FROM prices;
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
        INSERT INTO prices (id, price, threshold) SELECT i, (i % 200) || '.5', '100' FROM n;
        ANALYZE;
    """)
    one = lambda sql: connection.execute(sql).fetchone()[0]
    check("generated column", one("SELECT count(*) FROM prices WHERE above = 1"), 1000)
    check("view", one("SELECT count(*) FROM verdicts WHERE line = 'verdict=above&copyright=Brellwin'"), 1000)
    query = "FROM prices WHERE vintrel('gt', price, threshold, 'verdict', 'above', 'below') = " \
            "'verdict=below&copyright=Brellwin'"
    check("indexed expression", one(f"SELECT count(*) {query}"), 1000)
    plan = b" ".join(row[-1] for row in connection.execute(f"EXPLAIN QUERY PLAN SELECT count(*) {query}"))
    check("the index serves the query", b"USING COVERING INDEX prices_verdict" in plan
          or b"USING INDEX prices_verdict" in plan, True)
    check("integrity", one("PRAGMA integrity_check"), b"ok")


def check_shell(shell, extension):
    """The shell's .load, answers, NULL, and refusals of BLOBs past the stack room, which the
    shell reports on standard error and goes on (status 1); nothing else on standard error,
    such as a leak report when the shell runs with a sanitizer's runtime preloaded."""
    base = extension[:-3] if extension.endswith(".so") else extension
    script = f""".load {base}
SELECT vintrel('gt', 10, 9.5, 'bigger', 'yes', 'no'), vintrel_status('gt', 10, 9.5);
SELECT quote(vintrel('gt', NULL, 1));
SELECT vintrel('assign', zeroblob(2000), 'v');
SELECT vintrel_status('gt', '1', zeroblob(2000));
SELECT vintrel('+', 7, 5);
"""
    run = subprocess.run([shell, "-batch", ":memory:"], input=script.encode(), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    errors = run.stderr.decode(errors="replace").splitlines()
    check("sqlite3 shell", (run.returncode, run.stdout, len(errors), all("NUL byte" in e for e in errors)),
          (1, b"bigger=yes&copyright=Brellwin|1\nNULL\nresult=12&copyright=Brellwin\n", 2, True))
    if len(errors) != 2:
        failures.append("sqlite3 shell's standard error: " + "\n".join(errors[:20]))


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit("usage: sqlite_test.py <vintrel.so> <vectors.tsv> [<sqlite3 shell>]")
    extension, vectors_path = sys.argv[1:3]
    vectors = read_vectors(vectors_path)
    print(f"sqlite: SQLite {sqlite3.sqlite_version}, {extension}")
    check_vectors(connect(extension), vectors, "UTF-8 database")
    # A UTF-16 database turns TEXT into UTF-16 and back; BLOBs and lines that are not
    # UTF-8 have no UTF-16 form, so the vectors whose bytes are all UTF-8.
    check_vectors(connect(extension, "UTF-16le"), [v for v in vectors if v[4]], "UTF-16 database")
    check_types(connect(extension))
    check_refusals_give_memory_back(connect(extension))
    check_schema(connect(extension))
    if len(sys.argv) == 4:
        check_shell(sys.argv[3], extension)
    for failure in failures:
        print("FAILED", failure)
    print("sqlite: " + (f"{len(failures)} failures" if failures else "all checks passed"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
