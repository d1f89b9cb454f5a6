#!/usr/bin/env bash
# The PostgreSQL extension in a real server of its own:
#
#   postgresql_test.sh <build folder> <vectors.tsv from tests/vectors.py>
#
# Installs the extension from the build folder into the server's folders and starts a
# server with initdb and pg_ctl in a temporary folder, listening only on a Unix socket
# there (postgresql_server.sh beside this script), then:
#   - the regression suite (sql/, expected/ beside this script) through pg_regress, and
#     again through the `make installcheck` line the face's Makefile gives;
#   - every vector through the bytea functions, and those that are UTF-8 through the text
#     ones: the executable's line and status;
#   - a table of a million rows made of the vectors, evaluated by a parallel plan (two
#     workers, the plan checked): the answers per vector equal the executable's.
# The server is stopped and its folder removed at the end, also when a step fails.
set -euo pipefail
build=$(cd "$1" && pwd)
vectors=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
export LC_ALL=C

# shellcheck source=bindings/postgresql/tests/postgresql_server.sh
source "$source_dir/bindings/postgresql/tests/postgresql_server.sh"
pg_regress=$(dirname "$("$pg_config" --pgxs)")/../test/regress/pg_regress
postgresql_install "$build" "$source_dir"
postgresql_start

echo "== postgresql: pg_regress over bindings/postgresql/tests"
mkdir "$work/regress"
if ! "$pg_regress" --inputdir="$source_dir/bindings/postgresql/tests" --outputdir="$work/regress" --bindir="$bindir" \
  --host="$socket" --port="$port" --user=postgres --dbname=contrib_regression vintrel; then
  cat "$work/regress/regression.diffs" 2>/dev/null || true
  # VINTREL_PG_RESULTS=<folder> keeps what the suite printed, to review as a new expected/.
  [[ -z ${VINTREL_PG_RESULTS:-} ]] || cp "$work/regress/results/"*.out "$VINTREL_PG_RESULTS/"
  exit 1
fi

echo "== postgresql: make installcheck as the Makefile shows it"
# Its line, with this server's socket folder and port, run in a copy of the folder (the
# suite writes its results there) with no other setting of this script's that names the
# server or the user.
line=$(sed -n 's/^#   \(make installcheck .*\)$/\1/p' "$source_dir/bindings/postgresql/Makefile")
[[ $line == "make installcheck "* ]] || { echo "postgresql: the Makefile shows no make installcheck line"; exit 1; }
line=${line//<socket folder>/$socket}
line=${line//<port>/$port}
cp -r "$source_dir/bindings/postgresql" "$work/installcheck"
if ! (cd "$work/installcheck" && env -u PGHOST -u PGPORT -u PGUSER bash -c "$line") >"$work/installcheck.log" 2>&1; then
  cat "$work/installcheck.log" "$work/installcheck/regression.diffs" 2>/dev/null || true
  echo "postgresql: the Makefile's line failed: $line"
  exit 1
fi
grep -h 'tests passed' "$work/installcheck.log" | sed 's/^/postgresql: make installcheck: /'

echo "== postgresql: the vectors against the executable's lines and statuses"
psql -d postgres -c "CREATE DATABASE vectors" >/dev/null
psql -d vectors <<SQL
CREATE EXTENSION vintrel;
CREATE TABLE raw (id int PRIMARY KEY, arguments text, line text, status int, utf8 boolean);
\\copy raw FROM '$vectors'
-- Each argument as bytes; the text form where every argument and the line are UTF-8.
CREATE TABLE vectors AS
  SELECT id, ARRAY(SELECT decode(substr(a, 2), 'hex') FROM unnest(string_to_array(arguments, ',')) WITH ORDINALITY AS u(a, o)
                   ORDER BY o) AS arguments,
         decode(line, 'hex') AS line, status, utf8
  FROM raw;
ALTER TABLE vectors ADD COLUMN text_arguments text[];
UPDATE vectors SET text_arguments = ARRAY(SELECT convert_from(a, 'UTF8') FROM unnest(arguments) WITH ORDINALITY AS u(a, o)
                                          ORDER BY o)
  WHERE utf8;
-- Each vector through the three ways in: bytea (VARIADIC), text (VARIADIC), and text
-- with its arguments listed (the first six: the rest are ignored).
CREATE TABLE answers AS
  SELECT id,
         vintrel(arguments[1], VARIADIC arguments[2:]) AS bytea_line,
         vintrel_status(arguments[1], VARIADIC arguments[2:]) AS bytea_status,
         convert_to(vintrel(text_arguments[1], VARIADIC text_arguments[2:]), 'UTF8') AS text_line,
         vintrel_status(text_arguments[1], VARIADIC text_arguments[2:]) AS text_status,
         convert_to(CASE least(cardinality(text_arguments), 6)
           WHEN 1 THEN vintrel(t[1]) WHEN 2 THEN vintrel(t[1], t[2]) WHEN 3 THEN vintrel(t[1], t[2], t[3])
           WHEN 4 THEN vintrel(t[1], t[2], t[3], t[4]) WHEN 5 THEN vintrel(t[1], t[2], t[3], t[4], t[5])
           WHEN 6 THEN vintrel(t[1], t[2], t[3], t[4], t[5], t[6]) END, 'UTF8') AS listed_line,
         CASE least(cardinality(text_arguments), 6)
           WHEN 1 THEN vintrel_status(t[1]) WHEN 2 THEN vintrel_status(t[1], t[2])
           WHEN 3 THEN vintrel_status(t[1], t[2], t[3]) WHEN 4 THEN vintrel_status(t[1], t[2], t[3], t[4])
           WHEN 5 THEN vintrel_status(t[1], t[2], t[3], t[4], t[5])
           WHEN 6 THEN vintrel_status(t[1], t[2], t[3], t[4], t[5], t[6]) END AS listed_status
  FROM vectors, LATERAL (SELECT text_arguments AS t) l;
CREATE VIEW differing AS
  SELECT v.id, v.arguments, v.line, v.status, a.bytea_line, a.bytea_status, a.text_line, a.text_status,
         a.listed_line, a.listed_status
  FROM vectors v JOIN answers a USING (id)
  WHERE a.bytea_line <> v.line OR a.bytea_status <> v.status
     OR (v.utf8 AND (a.text_line <> v.line OR a.text_status <> v.status
                     OR a.listed_line <> v.line OR a.listed_status <> v.status));
\\pset tuples_only on
\\pset format unaligned
SELECT 'bytea: ' || count(*) FILTER (WHERE a.bytea_line = v.line AND a.bytea_status = v.status) || ' of ' || count(*)
       || ' vectors agree with the executable' FROM vectors v JOIN answers a USING (id);
SELECT 'text, VARIADIC and listed: '
       || count(*) FILTER (WHERE a.text_line = v.line AND a.text_status = v.status
                             AND a.listed_line = v.line AND a.listed_status = v.status)
       || ' of ' || count(*) || ' vectors agree with the executable' FROM vectors v JOIN answers a USING (id) WHERE v.utf8;
SELECT 'differs: ' || row_to_json(d)::text FROM differing d LIMIT 5;
SQL
differing=$(psql -d vectors -At -c "SELECT count(*) FROM differing")
[[ $differing -eq 0 ]] || { echo "postgresql: $differing vectors differ from the executable"; exit 1; }

echo "== postgresql: a million rows in a parallel plan"
# Row i carries the text vector number i modulo their count; per vector, every row must
# give its line and status.
psql -d vectors <<'SQL'
CREATE TABLE numbered AS SELECT row_number() OVER (ORDER BY id) - 1 AS k, id, text_arguments, line, status
  FROM vectors WHERE utf8;
CREATE TABLE million AS
  SELECT g AS row_id, n.k, n.text_arguments AS arguments
  FROM generate_series(0, 999999) g JOIN numbered n ON n.k = g % (SELECT count(*) FROM numbered);
VACUUM ANALYZE million;
SQL
query="SELECT k, count(*) AS rows, min(line) AS low, max(line) AS high, sum(status) AS holds
  FROM (SELECT k, vintrel(arguments[1], VARIADIC arguments[2:]) AS line,
               vintrel_status(arguments[1], VARIADIC arguments[2:]) AS status FROM million) m
  GROUP BY k"
settings="SET max_parallel_workers_per_gather = 2; SET parallel_setup_cost = 0; SET parallel_tuple_cost = 0;"
plan=$(psql -d vectors -At -c "$settings EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) $query")
echo "$plan" | sed 's/^/postgresql: plan: /'
for expected in 'Gather' 'Workers Planned: 2' 'Workers Launched: 2' 'Parallel Seq Scan on million'; do
  grep -q "$expected" <<<"$plan" || { echo "postgresql: the plan is not parallel with two workers (no '$expected')"; exit 1; }
done
result=$(psql -d vectors -At -F ' ' -c "$settings
  WITH answers AS ($query)
  SELECT count(*), sum(a.rows),
         count(*) FILTER (WHERE convert_to(a.low, 'UTF8') = n.line AND convert_to(a.high, 'UTF8') = n.line
                            AND a.holds = n.status * a.rows)
  FROM answers a JOIN numbered n USING (k)")
read -r groups rows agreeing <<<"$result"
echo "postgresql: $rows rows in $groups vectors, $agreeing of them with the executable's line and status in every row"
[[ $rows -eq 1000000 && $agreeing -eq $groups && $groups -gt 1000 ]]

echo "postgresql: all checks passed"
