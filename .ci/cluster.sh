#!/usr/bin/env bash
# vintrel-batch and the Python package past one machine: tests/cluster/run.sh makes test
# hosts (network namespaces on a bridge of its own, an sshd on each, in groups of three),
# runs GNU parallel over ssh and Dask's distributed scheduler across them with
# docs/batch.md's own files, with a host unreachable at the start and one killed mid-run,
# and, each on a group of its own, side by side, a host partitioned (nftables), one whose
# partition heals, one frozen (SIGSTOP) and one resumed, one killed and back, a slow link
# (tc tbf), a Dask worker partitioned or frozen and the Dask scheduler's host partitioned;
# compares every answer with one local vintrel-batch, prints each row's status and
# recovery time, and removes all it made. Uses the ci preset's build (built and tested by
# .ci/run before this stage): vintrel-batch, and libvintrel.a for the Python module the
# workers import.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends cmake make g++ iproute2 procps nftables openssh-server openssh-client \
  parallel python3 python3-dev python3-setuptools python3-distributed python3-pandas >/dev/null

cmake --preset ci >/dev/null
cmake --build --preset ci --target vintrel-batch vintrel_static >/dev/null
bash tests/cluster/run.sh
echo "cluster: $((SECONDS - start)) s"
