#!/usr/bin/env bash
# The Python package (bindings/python): the source distribution and the wheel built from
# it with Debian's python3-build, twice without SOURCE_DATE_EPOCH (the same bytes), then
# the wheel built again from that source distribution alone, unpacked in an empty folder
# (the same bytes); the wheel installed into a fresh virtual environment with pip
# --no-index, its stub checked against the module with mypy's stubtest, and its tests run
# there with Debian's pytest, hypothesis, mypy, NumPy, pandas and Dask, from outside the
# source tree: the vectors against
# libvintrel and the executable (build/ci), the hostile inputs, threads and the caller's
# floating-point state, python -m vintrel, a mypy --strict consumer and the examples of
# docs/python.md. Debian's own /usr/bin/python3 throughout, whatever python3 is first on
# PATH. Expects .ci/run to have run apt-get update.
set -euo pipefail
start=$SECONDS
cd "$(dirname "$0")/.."
root=$PWD
export DEBIAN_FRONTEND=noninteractive

apt-get install -y -qq --no-install-recommends cmake make g++ libgtest-dev git python3 python3-dev python3-venv \
  python3-build python3-setuptools python3-wheel python3-pytest python3-hypothesis python3-mypy \
  python3-distributed python3-pandas python3-numpy >/dev/null
python=/usr/bin/python3
echo "python: $($python --version), setuptools $($python -c 'import setuptools; print(setuptools.__version__)')"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== python: the executable, libvintrel.so and the vectors' writer to compare with (ci preset)"
cmake --preset ci >/dev/null
cmake --build --preset ci --target vintrel vintrel_shared face_vectors

# Plain builds, as a reader runs them: without SOURCE_DATE_EPOCH the time stamps are
# 1980-01-01, and two builds must still give the same bytes.
unset SOURCE_DATE_EPOCH

build() {  # build <log> <arguments of python3 -m build>...
  local log=$1
  shift
  VINTREL_WARNINGS_AS_ERRORS=1 $python -m build --no-isolation "$@" >"$log" 2>&1 || { cat "$log"; exit 1; }
}

echo "== python: the source distribution, and the wheel built from it, twice"
build "$work/one.log" --outdir "$work/one" bindings/python
wheel=$(echo "$work"/one/vintrel-*.whl)
sdist=$(echo "$work"/one/vintrel-*.tar.gz)
build "$work/again.log" --outdir "$work/again" bindings/python
cmp "$sdist" "$work/again/${sdist##*/}"
cmp "$wheel" "$work/again/${wheel##*/}"
$python - "$wheel" <<'EOF'
import sys, zipfile
stamps = {entry.date_time for entry in zipfile.ZipFile(sys.argv[1]).infolist()}
assert stamps == {(1980, 1, 1, 0, 0, 0)}, f"the wheel's time stamps are {sorted(stamps)}, not 1980-01-01"
EOF

echo "== python: the wheel again, from the source distribution alone in an empty folder"
mkdir "$work/empty"
tar -xzf "$sdist" -C "$work/empty"
(cd "$work"/empty/vintrel-* && build "$work/two.log" --wheel --outdir "$work/two" .)
cmp "$wheel" "$work/two/${wheel##*/}"
echo "python: ${wheel##*/} $(sha256sum "$wheel" | cut -c1-16), the same from all three builds"
echo "python: ${sdist##*/} $(sha256sum "$sdist" | cut -c1-16), $(tar -tzf "$sdist" | wc -l) entries"
if $python -m zipfile -l "$wheel" | grep -E '\.(c|cpp|hpp|h)$'; then
  echo "python: the wheel holds sources (above)"
  exit 1
fi

echo "== python: a fresh virtual environment with the wheel alone"
$python -m venv --system-site-packages "$work/venv"
# Installed even where python3-vintrel of the same version stands in the system's
# site-packages, which the environment sees too.
"$work/venv/bin/pip" install --no-index --force-reinstall --quiet "$wheel"
if ldd "$work"/venv/lib/python3*/site-packages/vintrel/_vintrel*.so | grep libvintrel; then
  echo "python: the module loads libvintrel.so (above)"
  exit 1
fi

echo "== python: the stub against the module, and pytest, from outside the source tree"
cd "$work"
"$work/venv/bin/python" -m mypy.stubtest vintrel
VINTREL_NATIVE_BUILD=$root/build/ci "$work/venv/bin/python" -m pytest -p no:cacheprovider -q "$root/bindings/python/tests"

echo "python: $((SECONDS - start)) s"
