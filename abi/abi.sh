#!/usr/bin/env bash
# The ABI of libvintrel.so.1, recorded in abi/libvintrel.so.1.abi (abidw of a build with
# debug information, from Debian's abigail-tools).
#
#   abi/abi.sh check    compares the ci preset's build with the record and fails (status 1)
#                       on any difference: on the changes abidiff calls incompatible, and
#                       also on the others, since abidiff counts some breaking changes
#                       among them (a parameter that shrinks from size_t to unsigned int)
#   abi/abi.sh update   writes the record anew from that build; commit it with a change
#                       that is meant to alter the ABI (with a new major version when the
#                       change is incompatible)
#
# Builds the ci preset's shared library first (RelWithDebInfo: with -g, so that the
# record holds the types of the functions, not only their names).
set -euo pipefail
cd "$(dirname "$0")/.."

RECORD=abi/libvintrel.so.1.abi
LIBRARY=build/ci/lib/libvintrel.so.1
HEADER=build/ci/include/vintrel/vintrel.h

if [[ $# -ne 1 || ! $1 =~ ^(check|update)$ ]]; then
  echo "usage: $0 check|update" >&2
  exit 2
fi

cmake --preset ci >/dev/null
cmake --build --preset ci --target vintrel_shared >/dev/null

# Only what the public header declares, without file paths or line numbers, so that the
# record depends neither on the checkout's place nor on where the code sits in a file.
describe() {
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --drop-private-types --drop-undefined-syms \
    --header-file "$HEADER" "$LIBRARY" | sed "s|path='$PWD/|path='|"
}

if [[ $1 == update ]]; then
  describe >"$RECORD"
  echo "abi: $RECORD written from $LIBRARY"
  exit 0
fi

current=$(mktemp)
trap 'rm -f "$current"' EXIT
describe >"$current"
status=0
abidiff "$RECORD" "$current" || status=$?
# abidiff's status is a bit field: 1 error, 2 usage error, 4 ABI change, 8 incompatible
# ABI change.
if ((status & 1 || status & 2)); then
  echo "abi: abidiff could not compare (status $status)"
  exit 1
fi
if ((status & 8)); then
  echo "abi: INCOMPATIBLE change of libvintrel.so.1 against $RECORD (above)"
  exit 1
fi
if ((status & 4)); then
  echo "abi: libvintrel.so.1 differs from $RECORD (above). If the change is meant and keeps"
  echo "abi: every old caller working, refresh the record with abi/abi.sh update and commit it."
  exit 1
fi
echo "abi: libvintrel.so.1 matches $RECORD"
