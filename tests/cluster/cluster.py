#!/usr/bin/python3
"""The Python side of tests/cluster/run.sh: the records it splits over the test hosts, and
the Dask client's checks against the cluster whose scheduler the script started.

    cluster.py records COUNT SEED             records to standard output: make_records.py's
                                              mix with a 64 KiB-field record every 5,000 and
                                              one line of the longest length allowed
    cluster.py wait ADDRESS WORKERS [SECONDS] waits (SECONDS, 60 by default, at most) for that
                                              many workers
    cluster.py page PAGE NAME                 the page's code block given as file NAME
    cluster.py frame EXAMPLE ANSWERS BATCH    docs/python.md's answers against vintrel-batch's
    cluster.py lose ADDRESS RECORDS BLOCKSIZE STARTED VICTIM BATCH OUT
                                              the filter over RECORDS in partitions of
                                              BLOCKSIZE bytes; the first partition that reaches
                                              the worker named VICTIM waits there (writing
                                              STARTED) until the script kills that host; the
                                              answers go to OUT, and one row tells where each
                                              partition was answered
    cluster.py boundaries RECORDS BLOCKSIZE   how many of the block boundaries fall inside
                                              a record
    cluster.py catch NAMESPACE SECONDS        waits (SECONDS at most) for a vintrel-batch to
                                              run in the network namespace NAMESPACE (a block
                                              being answered there), stops it with SIGSTOP and
                                              prints its process id; status 1 if none ran
"""
import os
import runpy
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
sys.path.append(str(ROOT / "tests" / "engines"))
from batch_fields import escape, unescape  # noqa: E402

LONGEST_LINE = 1048576
LONG_FIELD = 65536


def long_records():
    """Records with 64 KiB fields holding the bytes that other line readers split at or fail to
    decode (a raw CR inside the field, NEL, form feed, invalid UTF-8), escapes included."""
    hostile = b"x\x85y\x0cz\xff\xc3(\r-" + escape(b"\t\n\r\\")
    text = (hostile * (LONG_FIELD // len(hostile) + 1))[:LONG_FIELD]
    digits = b"1" * LONG_FIELD
    return [b"assign\t" + text + b"\tv\n",
            b"contains\t" + text + b"\t\xc3(\r-\tyes\tno\n",
            b"gt\t" + digits + b"\t1e300\tbig\tyes\tno\r\n",
            b"equals\t" + text + b"\t" + text + b"\tsame\tyes\tno\n"]


def records(count: int, seed: int) -> int:
    made = subprocess.run([sys.executable, ROOT / "tests" / "engines" / "make_records.py", str(count), str(seed)],
                          stdout=subprocess.PIPE, check=True).stdout
    out = sys.stdout.buffer
    longs = long_records()
    # The longest line allowed before its LF: one field of bytes that need no escape.
    out.write(b"assign\t" + b"L" * (LONGEST_LINE - len(b"assign\t")) + b"\n")
    start = 0
    for n in range(count // 5000 + 1):
        end = made.find(b"\n", start)
        for _ in range(4999):
            if end < 0:
                break
            end = made.find(b"\n", end + 1)
        end = len(made) if end < 0 else end + 1
        out.write(made[start:end])
        out.write(longs[n % len(longs)])
        start = end
    return 0


def wait(address: str, workers: int, seconds: float = 60) -> int:
    from distributed import Client
    with Client(address, timeout=seconds) as client:
        client.wait_for_workers(workers, timeout=seconds)
        names = sorted(w["name"] for w in client.scheduler_info()["workers"].values())
    print(f"dask: scheduler {address}, workers {' '.join(map(str, names))}")
    return 0


def page(name_of_page: str, name: str) -> int:
    text = (ROOT / "docs" / name_of_page).read_text(encoding="utf-8")
    marker = f"<!-- file: {name} -->"
    if marker not in text:
        print(f"docs/{name_of_page} has no block for {name}", file=sys.stderr)
        return 1
    after = text.split(marker, 1)[1].lstrip("\n")
    sys.stdout.write(after.split("\n", 1)[1].split("\n```", 1)[0] + "\n")
    return 0


def frame(example: str, answers_file: str, batch: str) -> int:
    """docs/python.md's Dask example wrote one `STATUS repr(line)` per row: the same as the
    rows' answers from vintrel-batch, in order."""
    rows = runpy.run_path(example, run_name="example")["ROWS"]
    batch_in = b"".join(b"\t".join(escape(bytes(field)) for field in row) + b"\n" for row in rows)
    out = subprocess.run([batch], input=batch_in, stdout=subprocess.PIPE, check=True).stdout
    expected = []
    for line in out.split(b"\n")[:-1]:
        status, text = line.split(b"\t", 1)
        expected.append(f"{int(status)} {unescape(text)!r}")
    got = Path(answers_file).read_text(encoding="ascii").splitlines()
    return report("dask frame", got, expected)


def report(what: str, got: list, expected: list) -> int:
    if got == expected:
        return 0
    for i, (a, b) in enumerate(zip(got, expected)):
        if a != b:
            print(f"{what}: answer {i + 1} differs: {a!r} where vintrel-batch gives {b!r}")
            break
    print(f"{what}: {len(got)} answers, vintrel-batch {len(expected)}")
    return 1


def lose(address, records_file, blocksize, started, victim, batch, out_file) -> int:
    import dask.bag
    from distributed import Client, get_worker

    def answer(lines):
        """The filter over one partition; on the victim's first partition it waits to be killed."""
        me = get_worker().name
        with open(started + ".log", "a", encoding="ascii") as log:
            log.write(f"{me}\n")
        if me == victim:
            Path(started).write_text(f"{os.getpid()}\n", encoding="ascii")
            time.sleep(120)  # the script kills this host long before; bounded all the same
        done = subprocess.run([batch], input="".join(lines).encode("latin-1"), stdout=subprocess.PIPE, check=False)
        if done.returncode != 0:
            raise RuntimeError(f"vintrel-batch exited with status {done.returncode}")
        return [line + "\n" for line in done.stdout.decode("latin-1").split("\n")[:-1]]

    with Client(address, timeout=60) as client:
        bag = dask.bag.read_text(records_file, blocksize=int(blocksize), encoding="latin-1", linedelimiter="\n")
        answers = bag.map_partitions(answer).compute()
        survivors = sorted(w["name"] for w in client.scheduler_info()["workers"].values())
    with open(out_file, "wb") as out:
        out.write("".join(answers).encode("latin-1"))
    runs = Path(started + ".log").read_text(encoding="ascii").split()
    by_worker = {}
    for name in runs:
        by_worker[name] = by_worker.get(name, 0) + 1
    print(f"dask: {bag.npartitions} partitions; partition runs by worker: "
          + ", ".join(f"{name} {n}" for name, n in sorted(by_worker.items()))
          + f"; workers left: {' '.join(survivors)}")
    return 0


def boundaries(records_file: str, blocksize: str) -> int:
    size = int(blocksize)
    data = Path(records_file).read_bytes()
    offsets = range(size, len(data), size)
    inside = sum(1 for offset in offsets if data[offset - 1] != 0x0A)
    print(f"{inside} of {len(offsets)} block boundaries inside a record")
    return 0 if inside else 1


def catch(namespace: str, seconds: str) -> int:
    """A Dask partition's vintrel-batch lives for a few milliseconds, too short for a shell's
    pgrep loop: this looks at the children of the namespace's processes every millisecond,
    and holds the first vintrel-batch it sees so that the caller's fault strikes while the
    block is in flight (the caller lets it go on, or not, after the fault)."""
    inode = os.stat(f"/run/netns/{namespace}").st_ino
    deadline = time.monotonic() + float(seconds)
    members, listed = [], 0.0

    def in_namespace(pid):
        try:
            return os.stat(f"/proc/{pid}/ns/net").st_ino == inode
        except OSError:
            return False

    while time.monotonic() < deadline:
        if time.monotonic() - listed > 0.2:
            members = [pid for pid in os.listdir("/proc") if pid.isdigit() and in_namespace(pid)]
            listed = time.monotonic()
        for pid in members:
            try:
                tasks = os.listdir(f"/proc/{pid}/task")
            except OSError:
                continue
            for task in tasks:
                try:
                    children = Path(f"/proc/{pid}/task/{task}/children").read_text().split()
                except OSError:
                    continue
                for child in children:
                    try:
                        name = Path(f"/proc/{child}/comm").read_text().strip()
                    except OSError:
                        continue
                    if name == "vintrel-batch" and in_namespace(child):
                        try:
                            os.kill(int(child), signal.SIGSTOP)
                        except ProcessLookupError:
                            continue  # ended since: its block is done; wait for the next
                        print(child)
                        return 0
        time.sleep(0.001)
    return 1


def main() -> int:
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "records":
        return records(int(arguments[0]), int(arguments[1]))
    if command == "wait":
        return wait(arguments[0], int(arguments[1]), *map(float, arguments[2:]))
    if command == "page":
        return page(*arguments)
    if command == "frame":
        return frame(*arguments)
    if command == "lose":
        return lose(*arguments)
    if command == "boundaries":
        return boundaries(*arguments)
    if command == "catch":
        return catch(*arguments)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
