#!/usr/bin/env bash
# Writes a .tar.gz again so that two builds of one commit give the same bytes: entries in
# sorted order, owner root:root, every time stamp SOURCE_DATE_EPOCH, gzip -9n.
#
#   packaging/repack-tarball.sh FILE.tar.gz
set -euo pipefail
export LC_ALL=C
umask 022
archive=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
epoch=${SOURCE_DATE_EPOCH:-$(date +%s)}

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
tar -xzf "$archive" -C "$tree" --no-same-owner
mapfile -t top < <(find "$tree" -mindepth 1 -maxdepth 1 -printf '%P\n' | sort)
tar -C "$tree" --sort=name --owner=0 --group=0 --numeric-owner --mode=go-w --mtime="@$epoch" \
  --format=gnu -cf - "${top[@]}" | gzip -9n >"$archive"
