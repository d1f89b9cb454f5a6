#!/usr/bin/env bash
# vintrel-batch and the Python package past one machine: tests/cluster/run.sh makes three
# test hosts (network namespaces on a bridge of its own, an sshd on each), runs GNU
# parallel over ssh and Dask's distributed scheduler across them, with a host unreachable
# at the start and one killed mid-run, compares every answer with one local vintrel-batch,
# and removes all it made. Uses the ci preset's build (built and tested by .ci/run before
# this stage): vintrel-batch, and libvintrel.a for the Python module the workers import.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends cmake make g++ iproute2 procps openssh-server openssh-client \
  parallel python3 python3-dev python3-setuptools python3-distributed python3-pandas >/dev/null

cmake --preset ci >/dev/null
cmake --build --preset ci --target vintrel-batch vintrel_static >/dev/null
bash tests/cluster/run.sh
echo "cluster: $((SECONDS - start)) s"
