#!/usr/bin/env python3
"""The vectors the SQL faces are checked with, each with the executable's own answer.

The vectors are those of tests/face_vectors.cpp: the end-to-end table, the evaluation fuzz
target's seeds, the reader's hand-over and halfway cases and a few thousand generated
vectors, many of them with bytes that are not UTF-8. Every vector that SQL can pass (at
least the function name) is run through the built executable, whose line and status are
what the databases must give.

As a module: load(face_vectors, corpus, executable) gives a list of Vector. As a program it
writes them for psql's \\copy, one line each, tab-separated:

    vectors.py <face_vectors> <seed corpus folder> <vintrel executable> > vectors.tsv

    id   arguments (each x<hex>, joined by ",")   line (hex)   status   utf8 (t or f)
"""
import json
import subprocess
import sys
from dataclasses import dataclass


@dataclass
class Vector:
    group: str
    arguments: list  # bytes each, as the executable receives them after its own name
    line: bytes
    status: int

    def utf8(self):
        """Whether every argument and the line are valid UTF-8 (a TEXT or text value)."""
        try:
            for text in self.arguments + [self.line]:
                text.decode("utf-8")
        except UnicodeDecodeError:
            return False
        return True


def load(face_vectors, corpus, executable):
    cases = json.loads(subprocess.run([face_vectors, corpus], check=True, stdout=subprocess.PIPE).stdout)["cases"]
    vectors = []
    for case in cases:
        arguments = [bytes.fromhex(argument) for argument in case["arguments"]]
        if not arguments:
            continue  # SQL calls name a function at least
        run = subprocess.run([executable] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if run.stderr or run.returncode not in (0, 1):
            raise SystemExit(f"vectors: the executable misbehaved on {arguments!r}: {run.returncode} {run.stderr!r}")
        vectors.append(Vector(case["group"], arguments, run.stdout, run.returncode))
    return vectors


def main():
    if len(sys.argv) != 4:
        raise SystemExit("usage: vectors.py <face_vectors> <seed corpus folder> <vintrel executable>")
    out = sys.stdout
    for number, vector in enumerate(load(*sys.argv[1:])):
        arguments = ",".join("x" + argument.hex() for argument in vector.arguments)
        out.write(f"{number}\t{arguments}\t{vector.line.hex()}\t{vector.status}\t{'t' if vector.utf8() else 'f'}\n")


if __name__ == "__main__":
    main()
