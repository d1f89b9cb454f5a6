#!/usr/bin/env bash
# The SQL faces against the same filter written in SQL and against one process per row:
#
#   SELECT count(*) FROM t WHERE vintrel_status('gt', a, b) = 1             (the extension)
#   SELECT count(*) FROM t WHERE CAST(a AS REAL) > CAST(b AS REAL)          (SQL; float8 in PostgreSQL)
#   vintrel gt <a> <b>, one process per row, for a sample of rows          (times the row count)
#
# over a table of ROWS (default 1000000) rows of two decimal texts, in SQLite (the sqlite3
# shell, .timer) and in PostgreSQL (a server of its own,
# bindings/postgresql/tests/postgresql_server.sh; without parallel workers and with two;
# also the VARIADIC form, which builds an array per row where the listed form does not).
# Each query runs REPEAT (default 3) times, the fastest counts. Prints a Markdown table.
#
#   bench/sql_bench.sh          ROWS=200000 SAMPLE=500 bench/sql_bench.sh
#
# Builds the release preset (the executable and both extensions); needs sqlite3,
# libsqlite3-dev, postgresql and postgresql-server-dev-all, and root for the PostgreSQL
# part (the extension goes where the server reads it, and is removed again).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
ROWS=${ROWS:-1000000}
SAMPLE=${SAMPLE:-1000}
REPEAT=${REPEAT:-3}
export LC_ALL=C

cmake --preset release >/dev/null
cmake --build --preset release --target vintrel vintrel_sqlite vintrel_postgresql >/dev/null
build=$source_dir/build/release

# shellcheck source=bindings/postgresql/tests/postgresql_server.sh
source bindings/postgresql/tests/postgresql_server.sh >/dev/null

# Row i: two decimal texts with two places, each of about 10,000 values.
sqlite_rows="WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $ROWS)
  INSERT INTO t SELECT printf('%d.%02d', (i * 7919) % 10007, i % 100), printf('%d.%02d', (i * 104729) % 10007, (i * 7) % 100) FROM n"
postgresql_rows="INSERT INTO t SELECT ((i::bigint * 7919) % 10007)::text || '.' || lpad((i % 100)::text, 2, '0'),
  ((i * 104729::bigint) % 10007)::text || '.' || lpad(((i * 7) % 100)::text, 2, '0') FROM generate_series(1, $ROWS) i"
extension_filter="vintrel_status('gt', a, b) = 1"

fastest() { sort -g | head -n 1; }
rows=()
row() { rows+=("$(printf '| %s | %s | %s | %.0f |' "$1" "$2" "$3" "$4")"); }

# SQLite: the shell's .timer gives each statement's wall time in seconds.
sqlite_time() {
  local filter=$1
  {
    echo ".load $build/sql/sqlite/vintrel"
    echo ".timer on"
    for _ in $(seq "$REPEAT"); do echo "SELECT count(*) FROM t WHERE $filter;"; done
  } | sqlite3 -batch "$work/bench.db" | sed -n 's/^Run Time: real \([0-9.]*\).*/\1/p' | fastest
}
sqlite_count() { sqlite3 -batch "$work/bench.db" ".load $build/sql/sqlite/vintrel" "SELECT count(*) FROM t WHERE $1"; }
sqlite3 "$work/bench.db" "CREATE TABLE t (a TEXT, b TEXT); $sqlite_rows"
for query in "extension:$extension_filter" "SQL expression:CAST(a AS REAL) > CAST(b AS REAL)"; do
  seconds=$(sqlite_time "${query#*:}")
  row "SQLite $(sqlite3 --version | cut -d' ' -f1)" "${query%%:*}" "$(sqlite_count "${query#*:}")" \
    "$(awk -v s="$seconds" 'BEGIN { print s * 1000 }')"
done

# One process per row: the sample's wall time, scaled to the table.
sqlite3 -separator ' ' "$work/bench.db" "SELECT a, b FROM t LIMIT $SAMPLE" >"$work/sample"
start=$(date +%s.%N)
held=0
while read -r a b; do
  status=0
  "$build/vintrel" gt "$a" "$b" >/dev/null || status=$?
  held=$((held + status))
done <"$work/sample"
process_ms=$(awk -v start="$start" -v end="$(date +%s.%N)" -v rows="$ROWS" -v sample="$SAMPLE" \
  'BEGIN { print (end - start) * 1000 * rows / sample }')
row "any" "one process per row ($SAMPLE sampled, scaled)" "$held of $SAMPLE" "$process_ms"

# PostgreSQL: psql's \timing in milliseconds, with and without two parallel workers.
postgresql_install "$build" "$source_dir" >/dev/null
postgresql_start >/dev/null
psql -d postgres -c "CREATE EXTENSION vintrel" -c "CREATE TABLE t (a text, b text)" -c "$postgresql_rows" \
  -c "VACUUM ANALYZE t" >/dev/null
version=$(psql -d postgres -At -c "SHOW server_version" | cut -d' ' -f1)
for workers in 0 2; do
  for query in "extension:$extension_filter" "extension, VARIADIC form:vintrel_status('gt', VARIADIC ARRAY[a, b]) = 1" \
    "SQL expression:CAST(a AS float8) > CAST(b AS float8)"; do
    timings=$(
      {
        echo "SET max_parallel_workers_per_gather = $workers;"
        echo '\timing on'
        for _ in $(seq "$REPEAT"); do echo "SELECT count(*) FROM t WHERE ${query#*:};"; done
      } | psql -d postgres -At
    )
    count=$(sed -n '/^[0-9]*$/p' <<<"$timings" | head -n 1)
    milliseconds=$(sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p' <<<"$timings" | fastest)
    row "PostgreSQL $version, $workers parallel workers" "${query%%:*}" "$count" "$milliseconds"
  done
done

echo "$ROWS rows, the fastest of $REPEAT runs (bench/sql_bench.sh on $(nproc) cores):"
echo
echo "| Database | Filter | Rows that hold | Wall time (ms) |"
echo "|---|---|---:|---:|"
printf '%s\n' "${rows[@]}"
