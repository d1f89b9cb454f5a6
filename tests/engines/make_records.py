#!/usr/bin/env python3
"""Writes vintrel-batch records to standard output: a mix of every function family,
operands that are and are not numbers, escaped bytes and long lines. The same count and
seed give the same bytes.

    make_records.py COUNT [SEED]
"""
import random
import sys

FUNCTIONS = ["gt", "ge", "lt", "le", "equals", "is", "contains", "startswith", "+", "-", "*", "/", "%",
             "round", "roundup", "rounddown", "inc", "dec", "assign", "ASSIGN", "frobnicate"]
OPERANDS = ["10", "9.5", "-0", "7", "5", "0", "2147483647", "-2147483648", "1e308", "+NAN", "abc", "", "2.5",
            " 3", "0x10", "1" * 300, "9" * 40 + "." + "5" * 40]
TEXTS = ["yes", "no", "a&b=c", "tab\there", "line\nbreak", "back\\slash", "cr\r", "\xff\x01", "x" * 200]


def escape(field):
    return (field.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r"))


def main():
    count = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 18)
    out = sys.stdout.buffer
    lines = []
    for _ in range(count):
        fields = [rng.choice(FUNCTIONS), rng.choice(OPERANDS)]
        for _ in range(rng.randrange(0, 5)):
            fields.append(rng.choice(OPERANDS + TEXTS))
        lines.append("\t".join(escape(f) for f in fields).encode("latin-1") + b"\n")
        if len(lines) == 10000:
            out.write(b"".join(lines))
            lines.clear()
    out.write(b"".join(lines))


if __name__ == "__main__":
    main()
