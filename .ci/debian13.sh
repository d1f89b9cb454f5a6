#!/usr/bin/env bash
# Debian 13 (trixie), today's stable, on a Debian 12 machine: a minimal system made with
# debootstrap (variant minbase) from the same archive, in a temporary folder, and inside it
# what a reader of the pages does on a fresh Debian 13:
#   - the apt-get lines of the README's Quick start, docs/python.md and docs/sql.md, as
#     written, in that order (answered yes, as a reader answers apt-get's question);
#   - the README's two set-up commands in a clean copy of the checkout's HEAD (git archive):
#     the release build evaluating 7 + 5, then the dev build with every test;
#   - the Python face's tests (.ci/python.sh) and the SQL faces' tests (.ci/sql.sh) with
#     Debian 13's own Python, SQLite and PostgreSQL.
# The cluster test (.ci/cluster.sh) is not run here: it makes network namespaces and
# mounts of its own, which do not work inside a chroot, whose / is not a mount point.
#
# The system gets /proc, /sys, a /dev/pts of its own and a fresh tmpfs on /dev/shm
# (PostgreSQL's parallel workers share memory there); debootstrap made the device nodes.
# No service starts inside (policy-rc.d), dpkg does not sync each file (the system is
# thrown away), and apt installs no recommended packages: a page that names too few
# packages fails here rather than being saved by a recommendation, with a third less to
# download. Nothing is kept between runs.
#
# The whole stage is bounded (VINTREL_DEBIAN13_SECONDS, 1500 by default): past it, the
# part that was running is named and the stage fails. Whatever way it ends (failure,
# the bound, Ctrl-C, SIGTERM), the processes inside the system are killed, its mounts
# undone and its folder removed; a run also removes what a killed run (SIGKILL) left,
# found by the process id in the folder's name. It prints the versions it tested with and
# the time of each part. Runs as root; VINTREL_DEBIAN13_MIRROR names another archive.
set -euo pipefail
cd "$(dirname "$0")/.."

suite=trixie
mirror=${VINTREL_DEBIAN13_MIRROR:-http://deb.debian.org/debian}
bound=${VINTREL_DEBIAN13_SECONDS:-1500}
folder_prefix=/tmp/vintrel-debian13.
checkout=/root/vintrel # inside the system; ../shared beside it holds the corpus, if any
# The README's two set-up commands, as written there (checked below).
readme_release='cmake --workflow --preset release && ./build/release/vintrel + 7 5'
readme_dev='cmake --workflow --preset dev'
# The pages whose apt-get lines are run, in this order.
pages=(README.md docs/python.md docs/sql.md)

# undo <folder>: kills every process whose root is inside the folder's system, undoes the
# mounts below it, deepest first, and removes the folder (never across a mount).
undo() {
  local folder=$1 root=$1/root pid mounts=()
  [[ -d $folder ]] || return 0
  for pid in /proc/[0-9]*; do
    if [[ $(readlink "$pid/root" 2>/dev/null) == "$root"* ]]; then kill -KILL "${pid#/proc/}" 2>/dev/null || true; fi
  done
  mapfile -t mounts < <(awk -v root="$root" 'index($2, root "/") == 1 { print $2 }' /proc/mounts | sort -r)
  for mount in "${mounts[@]}"; do
    umount "$mount" 2>/dev/null || umount --lazy "$mount" || true
  done
  rm -rf --one-file-system "$folder"
}

# The parts, run under the bound by the same script (`bash .ci/debian13.sh parts <folder>`).
if [[ ${1:-} == parts ]]; then
  folder=$2
  root=$folder/root
  log=$folder/log

  # part <name> <command>...: runs a part, its name in $folder/part while it runs and its
  # time appended to $folder/times.
  part() {
    local name=$1 start=$SECONDS
    shift
    echo "$name" >"$folder/part"
    echo "== debian13: $name"
    "$@"
    echo "$name $((SECONDS - start))" >>"$folder/times"
  }

  # The builds inside use every core, whatever job count the stage was given: beside other
  # stages, debootstrap and the installs take the first minutes, which leaves the builds
  # the machine to themselves once the other stages have ended.
  build_jobs=$(nproc)

  # inside <command>: a bash command line in the system, in a clean environment, from the
  # checkout's copy once it is there.
  inside() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      DEBIAN_FRONTEND=noninteractive CMAKE_BUILD_PARALLEL_LEVEL="$build_jobs" \
      PYTEST_ADDOPTS="${PYTEST_ADDOPTS:-}" \
      bash -euo pipefail -c "cd $checkout 2>/dev/null || cd /; $1"
  }

  # quiet <command>...: its output in the log, shown only if it fails.
  quiet() {
    "$@" >"$log" 2>&1 || { cat "$log"; return 1; }
  }

  debootstrap_system() {
    quiet debootstrap --variant=minbase "$suite" "$root" "$mirror"
    tail -n 1 "$log"
  }

  prepare_system() {
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    printf '#!/bin/sh\n# No service starts in this system.\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 0755 "$root/usr/sbin/policy-rc.d"
    echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
    printf 'APT::Get::Assume-Yes "true";\nAPT::Install-Recommends "false";\n' >"$root/etc/apt/apt.conf.d/90vintrel-ci"
    mkdir -p "$root$checkout"
    git archive HEAD | tar -x -C "$root$checkout"
    if [[ -d ../shared/testdata ]]; then
      mkdir -p "$root$checkout/../shared"
      cp -r ../shared/testdata "$root$checkout/../shared/"
    fi
    echo "debian13: $(cat "$root/etc/debian_version"), the checkout's $(git rev-parse --short HEAD) in $checkout"
  }

  install_pages() {
    local page line
    for page in "${pages[@]}"; do
      while IFS= read -r line; do
        echo "debian13: $page: $line"
        quiet inside "$line"
      done < <(awk '/^```sh$/ { block = 1; next } /^```/ { block = 0 } block && /^apt-get /' "$page")
    done
    echo "debian13: $(inside 'dpkg-query -W | wc -l') packages installed," \
      "$(inside 'du -sm /var/cache/apt/archives | cut -f1') MB downloaded"
  }

  versions() {
    inside 'echo "gcc: $(gcc --version | head -n 1)"
      echo "cmake: $(cmake --version | head -n 1)"
      echo "python3: $(/usr/bin/python3 --version), setuptools $(/usr/bin/python3 -c "import setuptools; print(setuptools.__version__)")"
      echo "sqlite3: $(sqlite3 --version | cut -d" " -f1)"
      echo "postgres: $("$(pg_config --bindir)/postgres" --version)"
      clang=$(compgen -c clang- | grep -xE "clang-[0-9]+" | sort -V | tail -n 1 || true)
      echo "clang: ${clang:+$($clang --version | head -n 1), }there for the PostgreSQL development files, not used"'
  }

  readme_release() {
    local output
    output=$(inside "$readme_release" 2>&1) || { echo "$output"; return 1; }
    [[ $output == *$'\n''result=12&copyright=Brellwin' ]] || {
      echo "$output"
      echo "debian13: the release build did not end with result=12&copyright=Brellwin"
      return 1
    }
    echo "debian13: result=12&copyright=Brellwin"
  }

  part debootstrap debootstrap_system
  part "the system's set-up" prepare_system
  part "the pages' apt-get lines" install_pages
  versions
  part "README: $readme_release" readme_release
  part "README: $readme_dev" inside "$readme_dev"
  # Debian 13's own python3 is the one interpreter here (no pyenv); the other claimed
  # versions are the python stage's.
  part .ci/python.sh inside 'VINTREL_PYTHON_VERSIONS=$(python3 -c "import sys; print(\"%d.%d\" % sys.version_info[:2])") bash .ci/python.sh'
  part .ci/sql.sh inside 'bash .ci/sql.sh'
  rm -f "$folder/part"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends debootstrap git >/dev/null
if ! grep -qxF "$readme_release" README.md || ! grep -qxF "$readme_dev" README.md; then
  echo "debian13: the README no longer shows '$readme_release' and '$readme_dev'"
  exit 1
fi

# What a killed run left.
for stale in "$folder_prefix"*; do
  [[ -d $stale ]] || continue
  if ! kill -0 "${stale#"$folder_prefix"}" 2>/dev/null; then
    echo "debian13: removing $stale, left by a killed run"
    undo "$stale"
  fi
done

start=$SECONDS
folder=$folder_prefix$$
mkdir -m 0755 "$folder"
bounded=
finish() {
  local status=$?
  trap - EXIT INT TERM
  if [[ -n $bounded ]]; then
    kill -TERM "$bounded" 2>/dev/null || true
    wait "$bounded" 2>/dev/null || true
  fi
  echo "== debian13: parts (wall)"
  [[ ! -f $folder/times ]] || while read -r -a fields; do
    printf '%5d s  %s\n' "${fields[-1]}" "${fields[*]:0:${#fields[@]}-1}"
  done <"$folder/times"
  if [[ -f $folder/part ]]; then echo "debian13: stopped in: $(cat "$folder/part")"; fi
  undo "$folder"
  echo "debian13: $((SECONDS - start)) s"
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

status=0
timeout --kill-after=30 "$bound" bash "$0" parts "$folder" &
bounded=$!
wait "$bounded" || status=$?
bounded=
if [[ $status -eq 124 || $status -eq 137 ]]; then
  echo "debian13: over its bound of $bound s (VINTREL_DEBIAN13_SECONDS), in: $(cat "$folder/part" 2>/dev/null)"
fi
exit "$status"
