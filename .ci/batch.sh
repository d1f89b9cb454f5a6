#!/usr/bin/env bash
# vintrel-batch under the engines that run a filter over data too large for one process:
# GNU parallel (--pipe --keep-order over two jobs) must give the same bytes as one
# vintrel-batch, and a Dask LocalCluster of two worker processes the same lines. Uses the
# ci preset's build (built and tested by .ci/run before this stage).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends parallel python3-distributed >/dev/null

cmake --preset ci >/dev/null
cmake --build --preset ci --target vintrel-batch >/dev/null
batch=$PWD/build/ci/vintrel-batch
work=$(mktemp -d /tmp/vintrel-batch.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "== batch: GNU parallel --pipe --keep-order -j2 over 2,000,000 records"
/usr/bin/python3 tests/engines/make_records.py 2000000 >"$work/records"
"$batch" <"$work/records" >"$work/alone"
parallel --will-cite --pipe --keep-order -j2 --block 8M "$batch" <"$work/records" >"$work/parallel"
cmp "$work/alone" "$work/parallel"
echo "batch: $(wc -l <"$work/parallel") lines, the same bytes as one vintrel-batch"

echo "== batch: Dask LocalCluster, two worker processes, over 200,000 records"
/usr/bin/python3 tests/engines/make_records.py 200000 7 >"$work/dask-records"
/usr/bin/python3 tests/engines/dask_run.py "$batch" "$work/dask-records"

echo "batch: $((SECONDS - start)) s"
