#!/usr/bin/env bash
# Install and packages: builds the packages twice, from two clean clones of the current
# commit in different directories, and requires bit-identical files; checks the manual
# page and the .tar.gz, runs lintian on each .deb, then installs the .deb files, runs
# vintrel from PATH, checks the manual pages, the development files and the SQL
# extensions (SQLite loads its own from the package), and removes the packages again.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

# The Python tools make python3-vintrel and the Python release files too; the SQL
# extensions' packages need their databases' development files to be built, and
# postgresql to be installed.
apt-get install -y -qq --no-install-recommends man-db groff-base lintian dpkg-dev git python3 python3-dev \
  python3-build python3-setuptools python3-wheel sqlite3 libsqlite3-dev postgresql postgresql-server-dev-all >/dev/null

commit=$(git rev-parse HEAD)
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "packages: uncommitted changes are not in the packages: they are built from $commit"
fi
work=$(mktemp -d /tmp/vintrel-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

# SOURCE_DATE_EPOCH stays unset: the packaging takes the commit's date by itself.
build_from_clone() {
  git clone -q --no-hardlinks "$PWD" "$1"
  git -C "$1" checkout -q --detach "$commit"
  (cd "$1" && env -u SOURCE_DATE_EPOCH cmake --workflow --preset package >"$1.log" 2>&1) \
    || { cat "$1.log"; exit 1; }
}
echo "== packages: build twice, in $work/one and $work/elsewhere/two"
build_from_clone "$work/one"
mkdir -p "$work/elsewhere"
build_from_clone "$work/elsewhere/two"
first="$work/one/build/package"
second="$work/elsewhere/two/build/package"

echo "== packages: the two builds are bit-identical"
packages=()
for file in "$first"/*.deb "$first"/*.tar.gz "$first"/*.whl; do
  packages+=("$file")
  name=${file##*/}
  if ! cmp -s "$file" "$second/$name"; then
    echo "$name differs between the two builds; the entries and the files inside that differ:"
    mkdir -p "$work/a" "$work/b"
    if [[ $name == *.deb ]]; then
      diff <(dpkg-deb -I "$file"; dpkg-deb -c "$file") <(dpkg-deb -I "$second/$name"; dpkg-deb -c "$second/$name") | head -n 40 || true
      dpkg-deb -R "$file" "$work/a"
      dpkg-deb -R "$second/$name" "$work/b"
    else
      diff <(tar -tvzf "$file") <(tar -tvzf "$second/$name") | head -n 40 || true
      tar -xzf "$file" -C "$work/a"
      tar -xzf "$second/$name" -C "$work/b"
    fi
    diff -rq "$work/a" "$work/b" || true
    exit 1
  fi
done
[[ $(ls "$first"/*.deb "$first"/*.tar.gz "$first"/*.whl | wc -l) -eq \
  $(ls "$second"/*.deb "$second"/*.tar.gz "$second"/*.whl | wc -l) ]]
(cd "$first" && sha256sum -- *.deb *.tar.gz *.whl)

echo "== packages: the manual pages render without a warning"
for page in vintrel.1 vintrel-batch.1; do
  warnings=$(groff -man -Tutf8 -ww -z "$first/docs/$page" 2>&1)
  if [[ -n $warnings ]]; then
    echo "$page: $warnings"
    exit 1
  fi
  man -l "$first/docs/$page" >/dev/null
done

echo "== packages: the .tar.gz holds the program, the manual page and the documents"
tgz=$(echo "$first"/vintrel-*-Linux.tar.gz)
listing=$(tar -tzf "$tgz")
for file in bin/vintrel bin/vintrel-batch share/man/man1/vintrel.1 share/man/man1/vintrel-batch.1 share/doc/vintrel/README.md share/doc/vintrel/LICENSE \
  share/doc/vintrel/docs/batch.md \
  share/doc/vintrel/CHANGELOG.md; do
  grep -q "/$file\$" <<<"$listing" || { echo "missing from $tgz: $file"; exit 1; }
done

echo "== packages: lintian finds no error and no warning"
debs=("$first"/*.deb)
for deb in "${debs[@]}"; do
  echo "-- ${deb##*/}"
  # Shown with the overrides and their reasons; an overridden tag still fails the run
  # that shows it, so the verdict comes from a second run.
  lintian --display-info --pedantic --show-overrides "$deb" 2>&1 | grep -v '^running with root privileges' || true
  lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || { echo "lintian: ${deb##*/} has errors or warnings"; exit 1; }
done

echo "== packages: the shipped programs and modules keep their hardening"
# No stack is executable; the shared objects (libvintrel, the SQL modules, the Python
# module) load with their relocations made read-only at once and guard the buffers on
# their stack. (The static programs are stripped of the symbols that would show their
# guard; the hostile and entry tests check it at work.)
mkdir -p "$work/files"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/files"; done
elf_files=0
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == '177ELF' ]] || continue
  elf_files=$((elf_files + 1))
  name=${file#"$work/files"}
  stack=$(readelf -lW "$file" | awk '$1 == "GNU_STACK" { print $7 }')
  [[ $stack == RW ]] || { echo "$name: the stack is '${stack:-not marked}', not RW"; exit 1; }
  if [[ $(readelf -hW "$file" | awk '$1 == "Type:" { print $2 }') == DYN && $name == *.so* ]]; then
    # Read whole before grep: grep -q would stop reading, and pipefail would see readelf's SIGPIPE.
    dynamic=$(readelf -dW "$file")
    symbols=$(readelf --dyn-syms -W "$file")
    grep -q -E 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || { echo "$name: relocations not bound at load"; exit 1; }
    grep -q ' __stack_chk_fail' <<<"$symbols" || { echo "$name: no stack protector"; exit 1; }
    echo "$name: RW stack, bound at load, stack protector"
  else
    echo "$name: RW stack"
  fi
done < <(find "$work/files" -type f -print0 | sort -z)
[[ $elf_files -gt 0 ]]

names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
installed=0
for package in "${names[@]}"; do
  if dpkg -s "$package" >/dev/null 2>&1; then installed=1; fi
done
if [[ $(id -u) -ne 0 || $installed -eq 1 ]]; then
  echo "packages: not root, or a package is already installed: the .deb files are not tried here"
  exit 0
fi
echo "== packages: install ${names[*]}, run vintrel from PATH, check the files, remove them"
dpkg -i "${debs[@]}" >/dev/null
trap 'dpkg --purge "${names[@]}" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
status=0
# The package's program and pages, on the system's own PATH and manual path: an earlier
# install in /usr/local would come first and answer in their place.
system_path=/usr/sbin:/usr/bin:/sbin:/bin
line=$(cd / && PATH=$system_path && vintrel + 7 5) || status=$?
echo "vintrel + 7 5 -> '$line' [$status]"
[[ $line == "result=12&copyright=Brellwin" && $status -eq 0 ]]
[[ $(man -M /usr/share/man -w vintrel) == /usr/share/man/man1/vintrel.1.gz ]]
status=0
answers=$(cd / && printf '+\t7\t5\ngt\t1\t2\n' | PATH=$system_path vintrel-batch) || status=$?
echo "vintrel-batch over two records -> $(printf '%s' "$answers" | paste -sd'|') [$status]"
[[ $answers == $'0\tresult=12&copyright=Brellwin\n0\tresult=false&copyright=Brellwin' && $status -eq 0 ]]
[[ $(man -M /usr/share/man -w vintrel-batch) == /usr/share/man/man1/vintrel-batch.1.gz ]]
for package in "${names[@]}"; do
  [[ -f /usr/share/doc/$package/copyright && -f /usr/share/doc/$package/changelog.gz ]]
done

if [[ " ${names[*]} " == *" python3-vintrel "* ]]; then
  # The system's python3, from a folder without the sources: the package's module.
  status=0
  line=$(cd / && /usr/bin/python3 -m vintrel + 7 5) || status=$?
  echo "python3 -m vintrel + 7 5 -> '$line' [$status]"
  [[ $line == "result=12&copyright=Brellwin" && $status -eq 0 ]]
  (cd / && /usr/bin/python3 -c 'import vintrel, sys; sys.exit(vintrel.__file__ != "/usr/lib/python3/dist-packages/vintrel/__init__.py" or vintrel.evaluate("gt", "10", "9.5").status != 1)')
  # postinst byte-compiled the modules.
  ls /usr/lib/python3/dist-packages/vintrel/__pycache__/__init__.*.pyc >/dev/null
fi

if [[ " ${names[*]} " == *" libvintrel-dev "* ]]; then
  libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  for file in /usr/include/vintrel/vintrel.h "$libdir/libvintrel.a" "$libdir/pkgconfig/vintrel.pc" \
    "$libdir/pkgconfig/vintrel-static.pc" \
    "$libdir/cmake/vintrel"; do
    [[ -e $file ]] || { echo "libvintrel-dev: missing $file"; exit 1; }
  done
  # The link for the linker leads to the library in libvintrel1, found by its soname.
  [[ -f $(readlink -f "$libdir/libvintrel.so") ]] || { echo "libvintrel-dev: $libdir/libvintrel.so dangles"; exit 1; }
  # grep reads all of the list: grep -q would stop at the first match, and ldconfig, cut off
  # by a closed pipe, would fail the pipeline under pipefail.
  ldconfig -p | grep "libvintrel.so.1 " >/dev/null || { echo "libvintrel1: ldconfig does not know libvintrel.so.1"; exit 1; }
  [[ $(man -M /usr/share/man -w 3 vintrel) == /usr/share/man/man3/vintrel.3.gz ]]
fi

# The SQL extensions where the build made their packages: SQLite loads its extension from
# the package's folder; PostgreSQL's files are where the server reads them.
if [[ " ${names[*]} " == *" sqlite3-vintrel "* ]]; then
  line=$(sqlite3 :memory: ".load /usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/sqlite3/vintrel" "SELECT vintrel('+', 7, 5)")
  echo "sqlite3-vintrel: vintrel('+', 7, 5) -> '$line'"
  [[ $line == "result=12&copyright=Brellwin" ]]
fi
if [[ " ${names[*]} " == *" postgresql-"*"-vintrel "* ]]; then
  for file in "$(pg_config --pkglibdir)/vintrel.so" "$(pg_config --sharedir)/extension/vintrel.control"; do
    [[ -f $file ]] || { echo "postgresql extension package: missing $file"; exit 1; }
  done
fi

dpkg --purge "${names[@]}" >/dev/null
for package in "${names[@]}"; do
  if dpkg -s "$package" >/dev/null 2>&1; then echo "$package is still installed"; exit 1; fi
done
! (PATH=$system_path && command -v vintrel >/dev/null) || { echo "vintrel is still on PATH after removal"; exit 1; }
[[ ! -e /usr/lib/python3/dist-packages/vintrel ]] || { echo "python3-vintrel left /usr/lib/python3/dist-packages/vintrel"; exit 1; }
echo "packages: ${names[*]} installed, checked and removed"
