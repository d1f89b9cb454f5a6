#!/usr/bin/env python3
"""Runs vintrel-batch over the partitions of a text file on a Dask LocalCluster of two
worker processes, and checks that the answers, in order, are the lines that one
vintrel-batch gives for the whole file.

    dask_run.py VINTREL_BATCH RECORDS_FILE
"""
import subprocess
import sys

import dask.bag
from distributed import Client, LocalCluster


def answer(lines, program):
    """One vintrel-batch per partition: its lines in, its answer lines out."""
    done = subprocess.run([program], input="".join(lines).encode("latin-1"), stdout=subprocess.PIPE, check=False)
    if done.returncode not in (0, 2):
        raise RuntimeError(f"vintrel-batch exited with status {done.returncode}")
    return done.stdout.decode("latin-1").splitlines(keepends=True)


def main():
    program, records = sys.argv[1], sys.argv[2]
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        workers = len(client.scheduler_info()["workers"])
        bag = dask.bag.read_text(records, blocksize="4MiB", encoding="latin-1")
        answers = bag.map_partitions(answer, program).compute()
        print(f"dask: {workers} worker processes, {bag.npartitions} partitions, {len(answers)} answers")
    with open(records, "rb") as whole:
        alone = subprocess.run([program], stdin=whole, stdout=subprocess.PIPE, check=False)
    expected = alone.stdout.decode("latin-1").splitlines(keepends=True)
    if workers != 2 or answers != expected:
        print(f"dask: the cluster's {len(answers)} lines differ from one vintrel-batch's {len(expected)}")
        return 1
    print("dask: the same lines as one vintrel-batch")
    return 0


if __name__ == "__main__":
    sys.exit(main())
