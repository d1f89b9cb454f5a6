#!/usr/bin/env bash
# Every way of calling vintrel, each beside its own floor, in one run: the same workloads
# (bench/faces_workloads.py: gt 10 9.5 bigger yes no, + 7 5, lt <300 digits> 1e300, mixed
# records of tests/engines/make_records.py, and texts beyond ASCII), RECORDS records each,
# in ROUNDS rounds;
# each round measures every face and floor in turn, so that a change in the machine's load
# touches them alike, and each figure is the median over the rounds of the CPU time per
# evaluation:
#
#   face                          its floor: the least any implementation of the face must do
#   process start of vintrel      a start of the exit-only program (bench/faces_bench.cpp)
#   C call (libvintrel)           the yardstick
#   vintrel-batch, per record     read, split, write an answer line (bench/batch_floor.cpp)
#   Python evaluate, evaluate_many    walk the row, take each argument's bytes, make one str
#                                     per row (bindings/python/bench/python_floor.c,
#                                     faces_python.py)
#   JavaScript package, per call  the arguments into the module's memory, the module's call
#   (Node, headless Chromium)     and the line it wrote back as a string
#                                 (bindings/js/bench/faces_js.mjs):
#                                 the yardstick itself, the call included
#   SQLite, PostgreSQL, per row   the same query over a built-in function of the same arity
#                                 (bench/faces_sql.py)
#
# Prints one table (bench/faces_table.py) and saves it as $OUT/faces.tsv and faces.md, with
# the date, the machine and its load; bench/charts.py draws docs/per-evaluation.svg from
# faces.tsv. A face whose build or tools are missing is left out with a message (with
# REQUIRE_ALL=1, as in CI, that fails the run instead).
#
#   bench/faces.sh                    RECORDS=200000 ROUNDS=5 SAMPLE=300 (process starts per
#                                     workload and round)
#   RECORDS=300 ROUNDS=1 bench/faces.sh     a small run: it builds and runs, its figures are noise
#   PAGE=docs/performance.md bench/faces.sh  also writes the table into the page; it needs
#                                     every face (a face left out would drop its rows
#                                     from the page), and refuses to start without one
#
# Needs cmake, g++, libbenchmark-dev and python3-dev (the bench preset); for the Python
# package python3-build, python3-setuptools, python3-wheel and python3-venv; for the
# JavaScript package node and its vintrel.wasm (cmake --workflow --preset wasm, or CI's js
# stage), and chromium for its rows in a browser (BROWSER=0 leaves them out); sqlite3, and postgresql (a server of its own, run as nobody when root; nothing
# is installed).
set -euo pipefail
cd "$(dirname "$0")/.."

# Where the pieces are.
PYTHON=/usr/bin/python3                        # Debian's, whatever python3 is first on PATH
BUILD=build/bench                              # the bench preset's folder
OUT=${OUT:-$BUILD/faces}                       # faces.tsv and faces.md
MAKE_RECORDS=tests/engines/make_records.py
PYTHON_PACKAGE=bindings/python
PYTHON_BUILD=build/python                      # the wheel and its virtual environment
JS_PACKAGE=bindings/js                         # lib/vintrel.wasm once built
WASM_BUILD=build/wasm                          # the wasm preset's folder, when configured
POSTGRESQL_SERVER=bindings/postgresql/tests/postgresql_server.sh  # starts a server of its own
POSTGRESQL_SCRIPT=bindings/postgresql/vintrel--1.0.sql             # the extension's functions

RECORDS=${RECORDS:-200000}
ROUNDS=${ROUNDS:-5}
SAMPLE=${SAMPLE:-300}
REQUIRE_ALL=${REQUIRE_ALL:-0}
BROWSER=${BROWSER:-1}
CHROMIUM=${VINTREL_CHROMIUM:-chromium}
export LC_ALL=C

# A command that fails ends the run (set -e); say which, as the output would not.
trap 'echo "faces.sh: line $LINENO failed with status $?: $BASH_COMMAND" >&2' ERR

skipped=()
skip() {
  echo "faces.sh: without $1: $2" >&2
  if [[ $REQUIRE_ALL == 1 ]]; then
    exit 1
  fi
  if [[ -n ${PAGE:-} ]]; then
    echo "faces.sh: PAGE=$PAGE needs every face: the page's tables would lose the rows of $1; nothing written" >&2
    exit 1
  fi
  skipped+=("$1")
}
if [[ -n ${PAGE:-} && $BROWSER != 1 ]]; then
  echo "faces.sh: PAGE=$PAGE needs every face, the browser's rows too (BROWSER=1); nothing written" >&2
  exit 1
fi

echo "== faces: the bench preset (faces_bench, the floors, the library, the filter, the SQL modules)"
cmake --preset bench -DPython3_EXECUTABLE="$PYTHON" >/dev/null
cmake --build --preset bench --target faces_bench >/dev/null
declare -A built
while IFS=$'\t' read -r name path; do
  built[$name]=$path
done < <("$BUILD/bench/faces_bench" paths)

tmp=$(mktemp -d /tmp/vintrel-faces.XXXXXX)
chmod 0755 "$tmp"
trap 'rm -rf "$tmp"' EXIT
echo "== faces: $RECORDS records per workload"
"$PYTHON" bench/faces_workloads.py "$MAKE_RECORDS" "$tmp/workloads" "$RECORDS" >/dev/null
workloads=("$tmp"/workloads/*.tsv)
names=()
for file in "${workloads[@]}"; do
  names+=("$(basename "$file" .tsv)")
done

# Each face's round is one command; faces_bench's covers the C call, the process starts
# and the filter with their floors.
rounds=("$BUILD/bench/faces_bench round $SAMPLE ${workloads[*]}")

echo "== faces: the Python package"
if [[ -z ${built[python-floor]} ]]; then
  skip "the Python package" "no Python development files when $BUILD was configured (python3-dev)"
elif ! "$PYTHON" -c 'import build, setuptools, wheel, venv' 2>/dev/null; then
  skip "the Python package" "python3-build, python3-setuptools, python3-wheel or python3-venv is missing"
else
  # The wheel as docs/python.md builds it, again when a source is newer than it. The
  # folder is made first: find fails on a folder that is not there, as in a fresh checkout.
  mkdir -p "$PYTHON_BUILD"
  wheel=$(find "$PYTHON_BUILD" -maxdepth 1 -name 'vintrel-*.whl' 2>/dev/null | head -n 1)
  if [[ -z $wheel || -n $(find "$PYTHON_PACKAGE" src include -type f -newer "$wheel" | head -n 1) ]]; then
    rm -f "$PYTHON_BUILD"/vintrel-*
    "$PYTHON" -m build --no-isolation --outdir "$PYTHON_BUILD" "$PYTHON_PACKAGE" >"$tmp/python-build.log" 2>&1 \
      || { cat "$tmp/python-build.log"; exit 1; }
    wheel=$(find "$PYTHON_BUILD" -maxdepth 1 -name 'vintrel-*.whl')
  fi
  if [[ ! -x $PYTHON_BUILD/venv/bin/python ]]; then
    "$PYTHON" -m venv --system-site-packages "$PYTHON_BUILD/venv"
  fi
  "$PYTHON_BUILD/venv/bin/pip" install --quiet --no-index --force-reinstall "$wheel"
  rounds+=("$PYTHON_BUILD/venv/bin/python $PYTHON_PACKAGE/bench/faces_python.py ${built[python-floor]} ${workloads[*]}")
fi

echo "== faces: the JavaScript package"
if ! command -v node >/dev/null; then
  skip "the JavaScript package" "no node"
else
  if [[ -f $WASM_BUILD/CMakeCache.txt ]]; then
    cmake --build "$WASM_BUILD" >/dev/null
    node "$JS_PACKAGE/scripts/build.mjs" "$WASM_BUILD/vintrel.wasm" >/dev/null
  fi
  if [[ -f $JS_PACKAGE/lib/vintrel.wasm ]]; then
    rounds+=("node $JS_PACKAGE/bench/faces_js.mjs ${workloads[*]}")
    if [[ $BROWSER != 1 ]]; then
      echo "faces.sh: the JavaScript package in a browser left out (BROWSER=$BROWSER)" >&2
    elif ! command -v "$CHROMIUM" >/dev/null; then
      skip "the JavaScript package in Chromium" "no $CHROMIUM (Debian's chromium)"
    else
      rounds+=("node $JS_PACKAGE/bench/faces_js.mjs --browser ${workloads[*]}")
      browser=$("$CHROMIUM" --version 2>/dev/null || echo "$CHROMIUM")
    fi
  else
    skip "the JavaScript package" "no $JS_PACKAGE/lib/vintrel.wasm (cmake --workflow --preset wasm, then node $JS_PACKAGE/scripts/build.mjs)"
  fi
fi

echo "== faces: SQLite"
if [[ -z ${built[sqlite]} ]] || ! command -v sqlite3 >/dev/null; then
  skip "SQLite" "no SQLite module in $BUILD (libsqlite3-dev) or no sqlite3 shell"
else
  "$PYTHON" bench/faces_sql.py sqlite-tables "$tmp/faces.db" "$tmp/workloads"
  rounds+=("$PYTHON bench/faces_sql.py sqlite sqlite3 $tmp/faces.db ${built[sqlite]%.so} $tmp/workloads ${names[*]}")
fi

echo "== faces: PostgreSQL"
if [[ -z ${built[postgresql]} ]] || ! command -v pg_config >/dev/null; then
  skip "PostgreSQL" "no PostgreSQL module in $BUILD (postgresql-server-dev-all) or no pg_config"
elif [[ ! -f $POSTGRESQL_SERVER || ! -f $POSTGRESQL_SCRIPT ]]; then
  skip "PostgreSQL" "postgresql_server.sh or the extension's vintrel--<version>.sql not found"
else
  # A server of its own (as the user nobody when root); its exit trap stops it. The
  # functions come from the built module where it is, nothing is installed.
  # shellcheck source=/dev/null
  source "$POSTGRESQL_SERVER" >/dev/null
  trap 'postgresql_stop; rm -rf "$tmp"' EXIT
  postgresql_start >/dev/null
  # A copy in the server's folder, which the server's user can read wherever the build is.
  # ($work and $bindir are the helper's.)
  # shellcheck disable=SC2154
  cp "${built[postgresql]}" "$work/vintrel.so"
  # shellcheck disable=SC2154
  "$PYTHON" bench/faces_sql.py postgresql-tables "$bindir/psql" "$tmp/workloads" "$work/vintrel.so" \
    "$POSTGRESQL_SCRIPT"
  rounds+=("$PYTHON bench/faces_sql.py postgresql $bindir/psql $tmp/workloads ${names[*]}")
fi

mkdir -p "$OUT"
{
  echo "date	$(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "machine	$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores"
  echo "load at the start	$(cut -d' ' -f1-3 /proc/loadavg)"
  if [[ -n ${browser:-} ]]; then
    echo "browser	$browser, headless"
  fi
  echo "records	$RECORDS"
  echo "rounds	$ROUNDS"
  echo "process starts	$SAMPLE"
} >"$tmp/meta.tsv"

echo "== faces: the rounds"
: >"$tmp/raw.tsv"
for round in $(seq "$ROUNDS"); do
  for command in "${rounds[@]}"; do
    # shellcheck disable=SC2086 # each command is split into its words
    $command | sed "s/\$/	$round/" >>"$tmp/raw.tsv"
  done
  echo "faces: round $round of $ROUNDS done, load $(cut -d' ' -f1-3 /proc/loadavg)"
done
echo "load at the end	$(cut -d' ' -f1-3 /proc/loadavg)" >>"$tmp/meta.tsv"
if ((${#skipped[@]} > 0)); then
  echo "left out	$(IFS=,; echo "${skipped[*]}")" >>"$tmp/meta.tsv"
fi

page=()
if [[ -n ${PAGE:-} ]]; then
  page=(--page "$PAGE")
fi
"$PYTHON" bench/faces_table.py "${page[@]}" "$tmp/meta.tsv" "$tmp/raw.tsv" "$OUT"
