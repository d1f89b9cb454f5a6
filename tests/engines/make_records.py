#!/usr/bin/env python3
"""Writes vintrel-batch records to standard output: a mix of every function family,
operands that are and are not numbers, escaped bytes and long lines, and the bytes that
line readers other than a split at LF take for line ends (0x85, 0x0B, 0x0C, 0x1C-0x1E, a
raw CR inside a field, CR LF) or fail to decode (invalid UTF-8). The same count and seed
give the same bytes.

    make_records.py COUNT [SEED]
"""
import random
import sys

FUNCTIONS = ["gt", "ge", "lt", "le", "equals", "is", "contains", "startswith", "+", "-", "*", "/", "%",
             "round", "roundup", "rounddown", "inc", "dec", "assign", "ASSIGN", "frobnicate"]
OPERANDS = ["10", "9.5", "-0", "7", "5", "0", "2147483647", "-2147483648", "1e308", "+NAN", "abc", "", "2.5",
            " 3", "0x10", "1" * 300, "9" * 40 + "." + "5" * 40]
TEXTS = ["yes", "no", "a&b=c", "tab\there", "line\nbreak", "back\\slash", "cr\r", "\xff\x01", "x" * 200,
         "A\x85B", "x\x0cy", "v\x0bw", "\x1c\x1d\x1e", "\xc3\x28", "\xe9t\xe9"]
# Written as they are, not escaped: a raw CR is a byte of its field unless it stands right
# before the LF.
RAW_FIELDS = ["raw\rcr", "\r\x85\r"]
# First, one record of each kind that such a line reader splits or changes.
AWKWARD = (b"+\t1\t2\nassign\tA\x85B\tv\nassign\tx\x0cy\n+\t3\t4\nassign\traw\rcr\tv\n+\t5\t6\r\n"
           b"=\t\xff\t\xff\n+\t7\t8\nassign\tv\x0bw\x1c\x1d\x1e\n")


def escape(field):
    return (field.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r"))


def main():
    count = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 18)
    out = sys.stdout.buffer
    lines = [AWKWARD]
    for _ in range(count):
        fields = [rng.choice(FUNCTIONS), rng.choice(OPERANDS)]
        for _ in range(rng.randrange(0, 5)):
            fields.append(rng.choice(OPERANDS + TEXTS))
        written = [escape(f) for f in fields]
        if rng.randrange(20) == 0:
            written.insert(1, rng.choice(RAW_FIELDS))
        ending = b"\r\n" if rng.randrange(10) == 0 else b"\n"
        lines.append("\t".join(written).encode("latin-1") + ending)
        if len(lines) == 10000:
            out.write(b"".join(lines))
            lines.clear()
    out.write(b"".join(lines))


if __name__ == "__main__":
    main()
