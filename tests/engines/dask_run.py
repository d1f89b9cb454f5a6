#!/usr/bin/env python3
"""Runs vintrel-batch over the partitions of a text file on a Dask LocalCluster of two
worker processes, and checks that the answers, in order, are byte for byte what one
vintrel-batch gives for the whole file, one answer for each LF-ended line.

Lines are split at LF alone on both sides: read_text's default (universal newlines) would
also end a line at a raw CR, and str.splitlines at 0x0B, 0x0C, 0x1C-0x1E and 0x85, all of
which a record or an answer may hold.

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
    return [line + "\n" for line in done.stdout.decode("latin-1").split("\n")[:-1]]


def main():
    program, records = sys.argv[1], sys.argv[2]
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        workers = len(client.scheduler_info()["workers"])
        bag = dask.bag.read_text(records, blocksize="4MiB", encoding="latin-1", linedelimiter="\n")
        answers = bag.map_partitions(answer, program).compute()
        print(f"dask: {workers} worker processes, {bag.npartitions} partitions, {len(answers)} answers")
    with open(records, "rb") as whole:
        data = whole.read()
    alone = subprocess.run([program], input=data, stdout=subprocess.PIPE, check=False)
    records_count = data.count(b"\n") + (0 if data.endswith(b"\n") else 1)
    expected = alone.stdout
    expected_count = expected.count(b"\n")
    got = "".join(answers).encode("latin-1")
    if workers != 2 or len(answers) != records_count or expected_count != records_count or got != expected:
        same = "the same" if got == expected else "different"
        print(f"dask: {records_count} records; the cluster gave {len(answers)} answers, one vintrel-batch "
              f"{expected_count}; the bytes are {same}")
        return 1
    print(f"dask: {records_count} answers, byte for byte those of one vintrel-batch")
    return 0


if __name__ == "__main__":
    sys.exit(main())
