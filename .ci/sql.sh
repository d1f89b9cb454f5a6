#!/usr/bin/env bash
# The SQL faces against real databases: the SQLite extension in Debian's sqlite3 shell and
# Python's sqlite3 module (once more built with AddressSanitizer and LeakSanitizer), the
# PostgreSQL extension in a server started for the test (pg_regress and the Makefile's
# make installcheck, the vectors, a million rows in a parallel plan), both over the vectors of
# tests/face_vectors.cpp with the executable's answers; the install components; the module
# built by PGXS from an installed libvintrel-dev tree.
# Expects .ci/run to have run apt-get update and the ci preset (build/ci).
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

# postgresql-server-dev-all: the server's headers and PGXS for the distribution's
# PostgreSQL (15 on Debian 12, 17 on Debian 13). Debian's own Python, whose sqlite3 may
# load extensions. gcc brings its AddressSanitizer runtime (libasan) for the second SQLite run.
apt-get install -y -qq --no-install-recommends cmake make gcc g++ libgtest-dev pkg-config python3 sqlite3 \
  libsqlite3-dev postgresql postgresql-server-dev-all >/dev/null
python=/usr/bin/python3

echo "== sql: build both extensions (ci preset, configured again now that the headers are there)"
cmake --preset ci | grep -E 'SQLite|PostgreSQL'
cmake --build --preset ci --target vintrel face_vectors vintrel_sqlite vintrel_postgresql

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== sql: the modules export only their database's entry points and need nothing but the C library"
for module in build/ci/sql/sqlite/vintrel.so build/ci/sql/postgresql/vintrel.so; do
  exported=$(nm -D --defined-only "$module" | awk '{ print $3 }' | sort | paste -sd' ')
  needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | paste -sd' ')
  echo "sql: $module exports $exported; needs $needed"
  [[ $needed == libc.so.6 && $exported != *vintrel_evaluate* ]]
done

echo "== sql: the vectors and the executable's answers"
"$python" tests/vectors.py build/ci/tests/face_vectors fuzz/corpus/evaluate build/ci/vintrel >"$work/vectors.tsv"
echo "sql: $(wc -l <"$work/vectors.tsv") vectors"

echo "== sql: SQLite"
"$python" bindings/sqlite/tests/sqlite_test.py build/ci/sql/sqlite/vintrel.so "$work/vectors.tsv" /usr/bin/sqlite3

echo "== sql: SQLite again, the extension built with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer"
# The sanitize preset instruments the module and libvintrel's archive inside it (gcc,
# g++). Debian's python3 and sqlite3 are not built for the sanitizers, so gcc's runtime is
# preloaded into both: overflows of the module's stack buffers stop the run, and each
# process is checked for leaks at its exit (the interpreter's own leaks left out:
# bindings/sqlite/tests/python_leaks.supp).
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize --target vintrel_sqlite
asan_runtime=$(gcc -print-file-name=libasan.so)
[[ -f $asan_runtime ]] || { echo "sql: no libasan.so for gcc"; exit 1; }
LD_PRELOAD=$asan_runtime ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS=suppressions=$PWD/bindings/sqlite/tests/python_leaks.supp:print_suppressions=0 \
  "$python" bindings/sqlite/tests/sqlite_test.py build/sanitize/sql/sqlite/vintrel.so "$work/vectors.tsv" /usr/bin/sqlite3

echo "== sql: PostgreSQL"
bash bindings/postgresql/tests/postgresql_test.sh build/ci "$work/vectors.tsv"

echo "== sql: the install components"
for component in sqlite postgresql; do
  cmake --install build/ci --prefix "$work/$component" --component "$component" >/dev/null
  echo "$component: $(cd "$work/$component" && find . -type f | sed 's|^\./||' | sort | paste -sd' ')"
done
major=$(pg_config --version | sed 's/^PostgreSQL \([0-9]*\).*/\1/')
[[ -f $work/sqlite/lib/sqlite3/vintrel.so && -f $work/postgresql/lib/postgresql/$major/lib/vintrel.so \
  && -f $work/postgresql/share/postgresql/$major/extension/vintrel.control ]]

echo "== sql: the module built by PGXS against an installed libvintrel-dev"
cmake --install build/ci --prefix "$work/prefix" --component development >/dev/null
cp -r bindings/postgresql "$work/pgxs"
PKG_CONFIG_PATH=$work/prefix/lib/pkgconfig make -s -C "$work/pgxs" with_llvm=no >/dev/null
[[ $(nm -D --defined-only "$work/pgxs/vintrel.so" | awk '{ print $3 }' | sort | paste -sd' ') \
  == $(nm -D --defined-only build/ci/sql/postgresql/vintrel.so | awk '{ print $3 }' | sort | paste -sd' ') ]]
echo "sql: PGXS's module exports what the CMake build's does"
