#!/usr/bin/env bash
# The benchmarks are not run in CI (their figures need a quiet machine and take minutes);
# this stage checks that the bench preset still builds, warnings as errors, and that
# bench/faces.sh builds and runs every face on a few hundred records, on the builds of the
# stages before it (the Python package's tools, the JavaScript package's vintrel.wasm,
# the SQL modules' headers and servers), the JavaScript rows in headless Chromium too (on
# the same few hundred records, one start of the browser). No time is checked.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Python package's tools, the SQL modules' headers and the databases: already there from
# the earlier stages, named so that the stage says what it needs.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libbenchmark-dev python3-dev \
  python3-build python3-setuptools python3-wheel python3-venv sqlite3 libsqlite3-dev postgresql \
  postgresql-server-dev-all nodejs chromium >/dev/null

echo "== bench: the reader's summary divides each benchmark by its own number of texts"
bench/per_text_test.sh

echo "== bench: the floor, side_by_side and parse_real_bench build (not run)"
cmake --preset bench -DVINTREL_WARNINGS_AS_ERRORS=ON -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build --preset bench

echo "== bench: every face beside its floor, a small run (its figures mean nothing)"
REQUIRE_ALL=1 RECORDS=300 ROUNDS=1 SAMPLE=20 OUT=build/bench/faces-ci bench/faces.sh
