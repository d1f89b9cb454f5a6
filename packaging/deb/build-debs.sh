#!/usr/bin/env bash
# Makes the Debian packages from a configured and built tree:
#
#   packaging/deb/build-debs.sh BUILD_DIR [OUT_DIR]      (OUT_DIR defaults to BUILD_DIR)
#
# One package per install component that has content:
#   runtime     -> vintrel          the programs vintrel and vintrel-batch, their manual
#                                   pages, README
#   library     -> libvintrelN      the shared library (N: the major version)
#   development -> libvintrel-dev   header, static library, .so link, CMake and
#                                   pkg-config files, vintrel(3)
#   sqlite      -> sqlite3-vintrel  the SQLite extension (where it is built)
#   postgresql  -> postgresql-<major>-vintrel   the PostgreSQL extension (where it is built)
#   python      -> python3-vintrel  the Python package (bindings/python) for the system's
#                                   python3, from the wheel that setuptools builds against
#                                   this tree's libvintrel.a; the source distribution and
#                                   the wheel are kept beside the packages as release
#                                   files. Left out, with the reason, when Debian's
#                                   python3-build, python3-setuptools, python3-wheel or
#                                   python3-dev is missing.
#
# Each component is installed with `cmake --install --component` into
# BUILD_DIR/deb/debian/<package>, then brought to the Debian conventions: manual pages
# and large documents compressed with gzip -9n, a machine-readable copyright file made
# from LICENSE and a changelog.gz made from CHANGELOG.md in /usr/share/doc/<package>,
# md5sums, shlibs and the ldconfig trigger for a shared library, Depends from
# dpkg-shlibdeps, the control file from control.in by dpkg-gencontrol. dpkg-deb writes
# the archive with root:root as owner.
#
# The packages are reproducible: every time stamp is SOURCE_DATE_EPOCH (the date of the
# last commit when unset), files are listed in sorted order, and gzip stores no name or
# time. Needs dpkg-dev (dpkg-gencontrol, dpkg-shlibdeps) and binutils.
set -euo pipefail
export LC_ALL=C
umask 022

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 BUILD_DIR [OUT_DIR]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
out=$(mkdir -p "${2:-$1}" && cd "${2:-$1}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  if ! SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null); then
    echo "deb: SOURCE_DATE_EPOCH is unset and $source_dir is no git checkout: today's time stamps"
    SOURCE_DATE_EPOCH=$(date +%s)
  fi
fi
export SOURCE_DATE_EPOCH

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
major=${version%%.*}
control="$build/deb/control" # control.in, configured by cmake/Packaging.cmake
[[ -n $version && -f $control ]] || { echo "$build is not a configured vintrel build tree" >&2; exit 1; }
maintainer=$(sed -n 's/^Maintainer: //p' "$control")

work="$build/deb"
rm -rf "$work/debian"
mkdir -p "$work/debian"
cp "$control" "$work/debian/control"

# The Debian changelog of a native package, from CHANGELOG.md: one entry per released
# version, newest first, its items as the entry's bullets. While the current version has
# no section yet, the unreleased items make its entry, dated by SOURCE_DATE_EPOCH.
debian_changelog() {
  local release_date
  release_date=$(date -u -R -d "@$SOURCE_DATE_EPOCH")
  awk -v version="$version" -v maintainer="$maintainer" -v release_date="$release_date" '
    # Items are re-wrapped to 80 columns: "  * " before the first line, four spaces
    # before the others.
    function wrap(text,   words, count, i, line) {
      count = split(text, words, " ")
      line = "  *"
      for (i = 1; i <= count; i++) {
        if (length(line) + 1 + length(words[i]) > 80 && line != "  *" && line != "   ") {
          out[lines++] = line
          line = "   "
        }
        line = line " " words[i]
      }
      out[lines++] = line
    }
    function end_item() {
      if (item != "") wrap(item)
      item = ""
    }
    function print_held(   i) {
      for (i = 0; i < lines; i++) print out[i]
      lines = 0
    }
    function open_entry(v, d) {
      printf "vintrel (%s) unstable; urgency=medium\n\n", v
      date = d
    }
    function close_entry() {
      if (lines == 0) out[lines++] = "  * Release " version "."
      print_held()
      printf "\n -- %s  %s\n\n", maintainer, date
    }
    /^## \[/ {
      end_item()
      v = $2
      gsub(/[\[\]]/, "", v)
      if (v == "Unreleased") { unreleased = 1; next }
      if (unreleased) {
        # The items gathered under Unreleased: the current version when it has no
        # section of its own yet, else none.
        if (v != version) { open_entry(version, release_date); close_entry() }
        lines = 0
        unreleased = 0
      } else if (entries) {
        close_entry()
      }
      command = "date -u -R -d " $4
      command | getline d
      close(command)
      open_entry(v, d)
      entries++
      next
    }
    /^- / { end_item(); item = substr($0, 3); next }
    /^  [^ ]/ { if (item != "") item = item " " substr($0, 3); next }
    { end_item() }
    END {
      end_item()
      if (unreleased) open_entry(version, release_date)
      if (entries || unreleased) close_entry()
    }
' "$source_dir/CHANGELOG.md" | sed -e '$d'
}

# The machine-readable copyright file, from LICENSE: its copyright line and its text.
debian_copyright() {
  local homepage holder
  homepage=$(sed -n 's/^Homepage: //p' "$control")
  holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE" | head -n 1)
  printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n'
  printf 'Upstream-Name: vintrel\nSource: %s\n\n' "$homepage"
  printf 'Files: *\nCopyright: %s\nLicense: Expat\n' "$holder"
  # The license text follows the copyright line; a blank line becomes " .".
  sed -n '/^Copyright (c) /,$p' "$source_dir/LICENSE" | tail -n +2 | sed -e '/./,$!d' \
    | sed -e 's/^$/./' -e 's/^/ /'
}

debian_changelog >"$work/debian/changelog"
debian_copyright >"$work/copyright"

is_elf() { [[ -f $1 && ! -L $1 && $(od -An -tx1 -N4 "$1") == " 7f 45 4c 46" ]]; }
is_static_elf() { is_elf "$1" && [[ $(readelf -d "$1") == *"There is no dynamic section"* ]]; }

# The PostgreSQL package is named after the server's major version, which the configure
# records where it built the extension. Where it did not, the name in the messages is the
# major version of the pg_config it found, or "<major>" when there was none.
postgresql_major() {
  local major pg_config
  major=$(cache_value VINTREL_POSTGRESQL_MAJOR)
  pg_config=$(cache_value VINTREL_PG_CONFIG)
  if [[ -z $major && -x $pg_config ]]; then
    major=$("$pg_config" --version 2>/dev/null | grep -Eo '[0-9]+' | head -n 1 || true)
  fi
  echo "${major:-<major>}"
}

package_for() {
  case $1 in
    runtime) echo vintrel ;;
    library) echo "libvintrel$major" ;;
    development) echo libvintrel-dev ;;
    sqlite) echo sqlite3-vintrel ;;
    postgresql) echo "postgresql-$(postgresql_major)-vintrel" ;;
    python) echo python3-vintrel ;;
  esac
}

# The Python package's files in root/usr/lib/python3/dist-packages, from a wheel built
# with Debian's python3 against this tree's libvintrel.a; the source distribution
# (written again like the other archives) and the wheel go to OUT_DIR. Returns 1, saying
# why, when Debian's Python tools for it are missing.
python=/usr/bin/python3
install_python_package() {
  local root=$1 dist="$work/python"
  if ! $python -c 'import build, setuptools, wheel' 2>/dev/null; then
    echo "deb: no python3-build, python3-setuptools or python3-wheel: no python3-vintrel package"
    return 1
  fi
  if ! $python -c 'import os, sys, sysconfig; sys.exit(not os.path.isfile(sysconfig.get_path("include") + "/Python.h"))'; then
    echo "deb: no Python.h (python3-dev): no python3-vintrel package"
    return 1
  fi
  rm -rf "$dist" "$out"/vintrel-"$version".tar.gz* "$out"/vintrel-"$version"-*.whl*
  VINTREL_LIBRARY_BUILD=$build $python -m build --no-isolation --outdir "$dist" "$source_dir/bindings/python" \
    >"$work/python.log" 2>&1 || { cat "$work/python.log"; exit 1; }
  bash "$source_dir/packaging/repack-tarball.sh" "$dist"/vintrel-"$version".tar.gz
  local file
  for file in "$dist"/vintrel-"$version".tar.gz "$dist"/vintrel-"$version"-*.whl; do
    cp "$file" "$out/"
    (cd "$out" && sha256sum "${file##*/}" >"${file##*/}.sha256")
  done
  local site="$root/usr/lib/python3/dist-packages"
  mkdir -p "$site"
  $python -m zipfile -e "$dist"/vintrel-"$version"-*.whl "$site"
  # dpkg owns the files, not pip (without RECORD, pip leaves them alone); the license is
  # in the copyright file.
  rm -f "$site"/vintrel-"$version".dist-info/{RECORD,LICENSE}
  local versions
  versions=$($python -c 'import sys; v = sys.version_info; print(f"python3 (>= {v[0]}.{v[1]}~), python3 (<< {v[0]}.{v[1] + 1})")')
  echo "python3:Depends=$versions" >>"$work/debian/python3-vintrel.substvars"
  install -m 0755 "$source_dir/packaging/deb/python3-vintrel.postinst" "$root/DEBIAN/postinst"
  install -m 0755 "$source_dir/packaging/deb/python3-vintrel.prerm" "$root/DEBIAN/prerm"
}

made=()
for component in runtime library development sqlite postgresql python; do
  package=$(package_for "$component")
  root="$work/debian/$package"
  rm -f "$out/${package}"_*.deb "$out/${package}"_*.deb.sha256 # from an earlier run
  : >"$work/debian/$package.substvars"
  if [[ $component == python ]]; then
    mkdir -p "$root/DEBIAN"
    install_python_package "$root" || { rm -rf "$root"; continue; }
  else
    DESTDIR="$root" cmake --install "$build" --component "$component" --prefix /usr --strip >/dev/null
  fi
  if [[ -z $(find "$root" -mindepth 1 ! -type d -print -quit 2>/dev/null) ]]; then
    echo "deb: component $component installs nothing: no $package package"
    rm -rf "$root"
    continue
  fi
  doc="$root/usr/share/doc/$package"
  mkdir -p "$doc" "$root/DEBIAN"

  # The copyright file and the Debian changelog stand in for LICENSE and CHANGELOG.md.
  rm -f "$doc/LICENSE" "$doc/CHANGELOG.md"
  cp "$work/copyright" "$doc/copyright"
  gzip -9n <"$work/debian/changelog" >"$doc/changelog.gz"

  # Manual pages always compressed, other documents above 4 KiB too.
  if [[ -d $root/usr/share/man ]]; then
    find "$root/usr/share/man" -type f ! -name '*.gz' -exec gzip -9nf {} +
  fi
  find "$doc" -type f -size +4k ! -name '*.gz' ! -name copyright -exec gzip -9nf {} +

  # What dh_strip removes beyond `cmake --install --strip`: the compiler's notes, and the
  # debugging information of static libraries (archives written deterministically).
  while IFS= read -r -d '' file; do
    if is_elf "$file"; then
      strip --remove-section=.comment --remove-section=.note "$file"
    elif [[ $file == *.a ]]; then
      strip --strip-debug --remove-section=.comment --remove-section=.note \
        --enable-deterministic-archives "$file"
    fi
  done < <(find "$root/usr" -type f -print0)

  # The static programs are deliberate: vintrel is started once per evaluation, and
  # resolving shared libraries would cost more than the evaluation; vintrel-batch is
  # copied to the machines of a cluster or of GNU parallel -S, which need not have the
  # same C++ library.
  overrides=""
  while IFS= read -r -d '' file; do
    if is_static_elf "$file"; then
      if [[ ${file##*/} == vintrel-batch ]]; then
        overrides+="# Runs on other machines of its architecture (cluster workers, ssh hosts) without a matching C++ library."$'\n'
      else
        overrides+="# Started once per evaluation: loading shared libraries would cost more than the evaluation."$'\n'
      fi
      overrides+="$package: statically-linked-binary [${file#"$root"/}]"$'\n'
    fi
  done < <(find "$root/usr/bin" -type f -print0 2>/dev/null)
  if [[ -n $overrides ]]; then
    mkdir -p "$root/usr/share/lintian/overrides"
    printf '%s' "$overrides" >"$root/usr/share/lintian/overrides/$package"
  fi

  # A shared library: its shlibs line, its symbols file (each symbol with the version
  # that brought it; a recorded packaging/deb/<package>.symbols is the reference when
  # present) and the trigger that runs ldconfig.
  shared=0
  while IFS= read -r -d '' file; do
    soname=$(objdump -p "$file" | sed -n 's/^ *SONAME *//p')
    if [[ $soname =~ ^(.+)\.so\.([0-9]+)$ ]]; then
      echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} $package (>= $version)" >>"$root/DEBIAN/shlibs"
      shared=1
    fi
  done < <(find "$root/usr/lib" -type f -name 'lib*.so.*' -print0 2>/dev/null | sort -z)
  if [[ $shared -eq 1 ]]; then
    echo "activate-noawait ldconfig" >"$root/DEBIAN/triggers"
    if [[ -f $source_dir/packaging/deb/$package.symbols ]]; then
      cp "$source_dir/packaging/deb/$package.symbols" "$work/debian/$package.symbols"
    fi
    (cd "$work" && dpkg-gensymbols -q -p"$package" -P"debian/$package" -v"$version" -O"debian/$package/DEBIAN/symbols")
    # Packages built against the library take their minimal versions from here.
    if ! grep -q '^\* Build-Depends-Package:' "$root/DEBIAN/symbols"; then
      sed -i "1a * Build-Depends-Package: $(package_for development)" "$root/DEBIAN/symbols"
    fi
  fi

  # Depends on the shared libraries the dynamically linked files need.
  dynamic=()
  while IFS= read -r -d '' file; do
    if is_elf "$file" && ! is_static_elf "$file"; then dynamic+=("$file"); fi
  done < <(find "$root/usr" -type f -print0 | sort -z)
  if [[ ${#dynamic[@]} -gt 0 ]]; then
    (cd "$work" && dpkg-shlibdeps -T"debian/$package.substvars" "${dynamic[@]}")
  fi
  grep -q '^shlibs:Depends=' "$work/debian/$package.substvars" || echo "shlibs:Depends=" >>"$work/debian/$package.substvars"

  # Owner root:root is set by dpkg-deb; modes here: 0755 for folders and executables,
  # 0644 for everything else.
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -perm /111 -exec chmod 0755 {} +
  find "$root" -type f ! -perm /111 -exec chmod 0644 {} +

  (cd "$work" && dpkg-gencontrol -p"$package" -P"debian/$package" -T"debian/$package.substvars" \
    -f"debian/files" -v"$version")
  (cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 -r md5sum) \
    >"$root/DEBIAN/md5sums"
  chmod 0644 "$root"/DEBIAN/*
  for script in postinst prerm; do
    if [[ -f $root/DEBIAN/$script ]]; then chmod 0755 "$root/DEBIAN/$script"; fi
  done

  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  deb="$out/${package}_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
  (cd "$out" && sha256sum "${deb##*/}" >"${deb##*/}.sha256")
  made+=("$deb")
done

printf 'deb: %s\n' "${made[@]}"
