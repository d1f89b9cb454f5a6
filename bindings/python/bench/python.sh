#!/usr/bin/env bash
# vintrel from Python against the other ways, in one run (python_bench.py, beside this script): the
# package's evaluate and evaluate_many, the README's ctypes snippet, subprocess.run of the
# static executable, and one vintrel_evaluate() from C (bench/library_bench.cpp). The
# package is built and installed as docs/python.md shows, into build/python/venv.
#
#   bindings/python/bench/python.sh        ROUNDS=15 bindings/python/bench/python.sh
#
# Needs cmake, g++, libbenchmark-dev, python3-build, python3-setuptools, python3-wheel,
# python3-venv and python3-dev.
set -euo pipefail
cd "$(dirname "$0")/../../.."

cmake --preset bench >/dev/null
cmake --build --preset bench --target vintrel vintrel_shared library_bench -j2 >/dev/null
/usr/bin/python3 -m build --no-isolation --outdir build/python bindings/python >build/python-build.log 2>&1 \
  || { cat build/python-build.log; exit 1; }
/usr/bin/python3 -m venv --system-site-packages build/python/venv
build/python/venv/bin/pip install --quiet --no-index --force-reinstall build/python/vintrel-*.whl

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
build/python/venv/bin/python bindings/python/bench/python_bench.py build/bench/vintrel build/bench/lib/libvintrel.so.1 \
  build/bench/bench/library_bench "${ROUNDS:-9}"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
