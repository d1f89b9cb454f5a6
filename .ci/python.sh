#!/usr/bin/env bash
# The Python package (bindings/python) on every CPython minor version it claims (the
# classifiers of its pyproject.toml, from requires-python on). With Debian's own
# /usr/bin/python3, whatever python3 is first on PATH: the source distribution and the
# wheel built from it with Debian's python3-build, twice without SOURCE_DATE_EPOCH (the
# same bytes), then the wheel built again from that source distribution alone, unpacked
# in an empty folder (the same bytes); the wheel installed into a fresh virtual
# environment with pip --no-index, its stub checked against the module with mypy's
# stubtest, and its tests run there with Debian's pytest, hypothesis, mypy, NumPy, pandas
# and Dask, from outside the source tree: the vectors against libvintrel and the
# executable (build/ci), the hostile inputs, rows that change while they are read,
# threads and the caller's floating-point state, python -m vintrel, a mypy --strict
# consumer and the examples of docs/python.md.
#
# Each other claimed version with pyenv's CPython of it (`pyenv root`/versions/3.X.Y, the
# newest patch release): the module built from the same source distribution against that
# interpreter into its own virtual environment, then the same tests with Debian's pytest
# and hypothesis (pure Python); those that need NumPy, pandas, Dask or mypy, which Debian
# builds for its own Python only, are skipped there. A claimed version with no
# interpreter fails the stage. VINTREL_PYTHON_VERSIONS names the claimed versions to test
# where another stage tests the rest (a Debian 13 chroot: VINTREL_PYTHON_VERSIONS=3.13);
# Debian's python3 must be among them. Expects .ci/run to have run apt-get update.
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

# The claimed minor versions, in order: those of the classifiers, which must run without
# a gap from requires-python's floor.
claimed=$($python - bindings/python/pyproject.toml <<'EOF'
import re, sys, tomllib
with open(sys.argv[1], "rb") as file:
    project = tomllib.load(file)["project"]
minors = sorted(int(found.group(1)) for found in (re.fullmatch(r"Programming Language :: Python :: 3\.(\d+)", c)
                                                   for c in project["classifiers"]) if found)
floor = re.fullmatch(r">=3\.(\d+)", project["requires-python"])
if not floor or not minors or minors != list(range(int(floor.group(1)), minors[-1] + 1)):
    sys.exit(f"python: requires-python {project['requires-python']!r} and the classifiers' versions "
             f"{['3.%d' % m for m in minors]} disagree: classify every minor version from the floor on")
print(" ".join(f"3.{m}" for m in minors))
EOF
)
selected=${VINTREL_PYTHON_VERSIONS:-$claimed}
system=$($python -c 'import sys; print("%d.%d" % sys.version_info[:2])')
for version in $selected; do
  [[ " $claimed " == *" $version "* ]] || { echo "python: $version is not among the claimed versions ($claimed)"; exit 1; }
done
if [[ " $selected " != *" $system "* ]]; then
  echo "python: Debian's python3 is $system, which the versions to test ($selected) leave out"
  exit 1
fi

# The other selected versions' interpreters, all found before anything is built.
pyenv_root=$(pyenv root 2>/dev/null || echo "${PYENV_ROOT:-${HOME:-/root}/.pyenv}")
others=()
for version in $selected; do
  [[ $version == "$system" ]] && continue
  interpreter=$(printf '%s\n' "$pyenv_root"/versions/"$version".[0-9]*/bin/python"$version" | sort -V | tail -1)
  if [[ ! -x $interpreter ]]; then
    echo "python: the package claims Python $version, and neither Debian's python3 ($system) nor pyenv" \
      "($pyenv_root/versions) has it; set VINTREL_PYTHON_VERSIONS only where another stage tests it"
    exit 1
  fi
  others+=("$interpreter")
done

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
(cd "$work" && "$work/venv/bin/python" -m mypy.stubtest vintrel)
(cd "$work" && VINTREL_NATIVE_BUILD=$root/build/ci "$work/venv/bin/python" -m pytest -p no:cacheprovider -q \
  "$root/bindings/python/tests")
tested=("$($python --version) (Debian)")
echo "python: Debian's python3 done after $((SECONDS - start)) s"

if ((${#others[@]})); then
  echo "== python: for the other interpreters, Debian's pure-Python pytest and hypothesis, and libvintrel.a"
  # python3-exceptiongroup for 3.10's pytest and hypothesis; python3-wheel-whl for the
  # interpreters that carry no wheel of wheel.
  apt-get install -y -qq --no-install-recommends python3-exceptiongroup python3-wheel-whl >/dev/null
  cmake --build --preset ci --target vintrel_static
  # The top-level modules and folders of these packages, linked into one folder for
  # PYTHONPATH: no compiled module among them, so any CPython 3 imports them.
  tools=$work/tools
  mkdir "$tools"
  dpkg -L python3-pytest python3-py python3-pluggy python3-iniconfig python3-packaging python3-tomli \
    python3-exceptiongroup python3-hypothesis python3-attr python3-sortedcontainers |
    grep -E '^/usr/lib/python3/dist-packages/[^/]+$' | sort -u | xargs ln -s -t "$tools"
  if find -L "$tools" -name '*.so' | grep .; then
    echo "python: compiled modules among the test tools (above), which other interpreters cannot load"
    exit 1
  fi
fi

first_file() {  # first_file <path>...: the first that is a file, or nothing
  local path
  for path in "$@"; do
    [[ -f $path ]] && { echo "$path"; return; }
  done
  return 0
}

# other_python <interpreter>: the module built from the source distribution against the
# interpreter, installed into a fresh virtual environment of it, and the tests run there.
other_python() {
  local interpreter=$1 version stdlib wheels venv found began=$SECONDS
  version=$("$interpreter" -c 'import sys; print("%d.%d.%d" % sys.version_info[:3])')
  stdlib=$("$interpreter" -c 'import sysconfig; print(sysconfig.get_paths()["stdlib"])')
  echo "== python: Python $version ($interpreter)"
  # The build's setuptools and wheel. Debian's setuptools is patched for Debian's Python
  # (install_layout) and fails on another, so each CPython's own copy: the setuptools
  # wheel that ensurepip carries up to 3.11, or that its test suite carries from 3.12 on
  # (with a wheel of wheel); else Debian's wheel of wheel.
  wheels=$work/wheels-$version
  mkdir "$wheels"
  for found in \
    "$(first_file "$stdlib"/ensurepip/_bundled/setuptools-*.whl "$stdlib"/test/setuptools-*.whl \
      "$stdlib"/test/wheeldata/setuptools-*.whl)" \
    "$(first_file "$stdlib"/test/wheel-*.whl "$stdlib"/test/wheeldata/wheel-*.whl /usr/share/python-wheels/wheel-*.whl)"; do
    [[ -n $found ]] || { echo "python: no wheel of setuptools or of wheel for Python $version in $stdlib"; exit 1; }
    ln -s "$found" "$wheels/"
  done
  venv=$work/venv-$version
  "$interpreter" -m venv "$venv"
  # The module compiled with warnings as errors against this interpreter's headers,
  # linked with the ci preset's libvintrel.a rather than a build of its own.
  env -u PIP_FIND_LINKS VINTREL_LIBRARY_BUILD="$root/build/ci" VINTREL_WARNINGS_AS_ERRORS=1 \
    "$venv/bin/pip" install --no-index --find-links "$wheels" "$sdist" >"$work/pip-$version.log" 2>&1 ||
    { cat "$work/pip-$version.log"; exit 1; }
  # Debian's pytest 7.2 warns of the ast names that Python 3.12 deprecates: its own
  # warnings, hidden; -rs lists what is skipped here.
  (cd "$work" && PYTHONPATH=$tools PYTHONDONTWRITEBYTECODE=1 VINTREL_NATIVE_BUILD=$root/build/ci \
    "$venv/bin/python" -m pytest -p no:cacheprovider -q -rs -W "ignore::DeprecationWarning:_pytest.assertion.rewrite" \
    "$root/bindings/python/tests")
  tested+=("Python $version (pyenv)")
  echo "python: Python $version took $((SECONDS - began)) s"
}

for interpreter in "${others[@]}"; do
  other_python "$interpreter"
done

# Every selected version was tested, or the stage has failed above.
if ((${#tested[@]} != $(wc -w <<<"$selected"))); then
  echo "python: ${#tested[@]} interpreters tested for the versions $selected"
  exit 1
fi
printf -v summary '%s, ' "${tested[@]}"
echo "python: claimed $claimed; tested ${summary%, }"
echo "python: $((SECONDS - start)) s"
