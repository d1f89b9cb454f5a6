#!/usr/bin/env python3
"""Writes tests/hand_over_cases.hpp: every input m * 10^q whose 128-bit product leaves the
low word all ones, found by solving rather than by sampling.

Run from this folder:  python3 hand_over_inputs.py > ../../tests/hand_over_cases.hpp
(python3 hand_over_inputs.py --self-test checks the solver against brute force first.)

The 128-bit product rung (wide_product_path.hpp) multiplies the normalised significand
n = m << (leading zeros of m) by the table entry T = H * 2^64 + L of 5^q (powers_of_five.py)
and looks at the low word of the truncated product. That word is all ones in two ways:

  1. n * H mod 2^64 = 2^64 - 1, with the nine bits of the high word below the kept bits not
     all ones (so the rung does not add the low part).
  2. The nine bits are all ones and, with the low part added, the low word is all ones:
     the 73 bits of P = n * T from bit 64 to bit 136 are all ones, i.e.
     P mod 2^137 lies in [2^137 - 2^64, 2^137).

Both are conditions "a * m mod M lies in [lo, hi]" on m, with a = H * 2^z or T * 2^z for each
count z of leading zeros; first_solution() finds the smallest such m by a Euclid-like
descent, and every solution in a range is found by restarting after the last one. Random
or written-out inputs essentially never meet them: each holds for about one m in 2^64.

Of those inputs, the ones whose q lies outside [-27, 55] must be handed over to the exact
conversion; the others lie where the table is exact and the rung must answer them. Only
inputs whose value the reader sends to the rung count: a significand of 1 to 19 digits
with q + digits in [-323, 309]. Each comes with its value under the reader's rules,
computed here with exact fractions.
"""

import math
import sys
from fractions import Fraction

from powers_of_five import LARGEST, SMALLEST, entry

WORD = 1 << 64
WORD_MASK = WORD - 1
BELOW_KEPT = (1 << 9) - 1  # the bits of the high word below the 55 that matter
EXACT_PRODUCT_LOW = -27
EXACT_PRODUCT_HIGH = 55
MAGNITUDE_BELOW_RANGE = -323
MAGNITUDE_ABOVE_RANGE = 309
SIGNIFICAND_LIMIT = 10**19
LARGEST_DOUBLE = float.fromhex("0x1.fffffffffffffp+1023")


def first_solution(a, modulus, lo, hi):
    """Smallest x >= 0 with lo <= a * x mod modulus <= hi (0 <= lo <= hi < modulus), or None.

    If a multiple of a lies in [lo, hi], the first one answers. Otherwise the interval is
    shorter than a, and a * x - modulus * y lands in it exactly when modulus * y mod a lies
    in [-hi mod a, -lo mod a]: the same problem with (modulus mod a, a) in place of
    (a, modulus), as in Euclid's algorithm. The smallest y gives the smallest x.
    """
    a %= modulus
    if lo == 0:
        return 0
    if a == 0:
        return None
    x = -(-lo // a)
    if a * x <= hi:
        return x
    y = first_solution(modulus % a, a, -hi % a, -lo % a)
    if y is None:
        return None
    return -(-(lo + modulus * y) // a)


def solutions(a, modulus, lo, hi, start, stop):
    """Every x in [start, stop) with lo <= a * x mod modulus <= hi."""
    found = []
    while start < stop:
        # x = start + t: a * t mod modulus must lie in [lo, hi] shifted down by a * start.
        offset = a * start % modulus
        low, high = (lo - offset) % modulus, (hi - offset) % modulus
        pieces = [(low, high)] if low <= high else [(low, modulus - 1), (0, high)]
        steps = [t for t in (first_solution(a, modulus, p, q) for p, q in pieces) if t is not None]
        if not steps:
            break
        x = start + min(steps)
        if x < stop:
            found.append(x)
        start = x + 1
    return found


def rung_hands_over(m, q):
    """The rung's decision, step by step in 64-bit words, as the C++ code takes it."""
    zeros = 64 - m.bit_length()
    n = m << zeros
    high_word, low_word = entry(q) >> 64, entry(q) & WORD_MASK
    product = n * high_word
    high, low = product >> 64, product & WORD_MASK
    if high & BELOW_KEPT == BELOW_KEPT:
        low += (n * low_word) >> 64
        if low > WORD_MASK:
            low &= WORD_MASK
            high += 1
    return low == WORD_MASK, not EXACT_PRODUCT_LOW <= q <= EXACT_PRODUCT_HIGH


def reaches_rung(m, q):
    magnitude = q + len(str(m))
    return MAGNITUDE_BELOW_RANGE <= magnitude <= MAGNITUDE_ABOVE_RANGE


def candidates(q):
    """Significands whose product with 5^q leaves the low word all ones, in either way."""
    table = entry(q)
    found = set()
    for zeros in range(64):
        start, stop = 1 << (63 - zeros), min(1 << (64 - zeros), SIGNIFICAND_LIMIT)
        if start >= stop:
            continue
        scale = 1 << zeros
        # Way 1: n * H mod 2^64 = 2^64 - 1.
        found.update(solutions((table >> 64) * scale, WORD, WORD - 1, WORD - 1, start, stop))
        # Way 2: n * T mod 2^137 in [2^137 - 2^64, 2^137).
        modulus = 1 << 137
        found.update(solutions(table * scale, modulus, modulus - WORD, modulus - 1, start, stop))
    return sorted(m for m in found if rung_hands_over(m, q)[0] and reaches_rung(m, q))


def value_under_reader_rules(m, q):
    """m * 10^q as the reader gives it: to nearest, ties to even; from 2^1023 on toward
    zero and at most the largest double; below 2^-1074, 0."""
    value = Fraction(m) * Fraction(10) ** q
    if value >= 2**1024:
        return LARGEST_DOUBLE
    if value < Fraction(1, 2**1074):
        return 0.0
    exponent = value.numerator.bit_length() - value.denominator.bit_length()
    if value < Fraction(2) ** exponent:
        exponent -= 1
    last_bit = max(exponent - 52, -1074)
    scaled = value / Fraction(2) ** last_bit
    kept = math.floor(scaled)
    rest = scaled - kept
    if exponent < 1023 and (rest > Fraction(1, 2) or (rest == Fraction(1, 2) and kept % 2 == 1)):
        kept += 1
    return math.ldexp(kept, last_bit)


def self_test():
    import random

    generator = random.Random(5)
    for _ in range(3000):
        modulus = generator.randrange(2, 400)
        a = generator.randrange(0, modulus)
        lo = generator.randrange(0, modulus)
        hi = generator.randrange(lo, modulus)
        start = generator.randrange(0, 300)
        stop = start + generator.randrange(0, 500)
        brute = [x for x in range(start, stop) if lo <= a * x % modulus <= hi]
        assert solutions(a, modulus, lo, hi, start, stop) == brute, (a, modulus, lo, hi, start, stop)
    print("solver agrees with brute force", file=sys.stderr)


def row(m, q):
    return f"    {{{m}U, {q}, {value_under_reader_rules(m, q).hex()}}},"


def main():
    if "--self-test" in sys.argv:
        self_test()
    handed_over, answered = [], []
    for q in range(SMALLEST, LARGEST + 1):
        for m in candidates(q):
            (handed_over if rung_hands_over(m, q)[1] else answered).append(row(m, q))
    print("// Generated by src/convert/hand_over_inputs.py; do not edit by hand.")
    print("#pragma once")
    print()
    print("#include <cstdint>")
    print()
    print("namespace vintrel::test {")
    print()
    print("// m * 10^q and its value under the reader's rules.")
    print("struct LowWordAllOnes {")
    print("  std::uint64_t mantissa;")
    print("  int power;")
    print("  double value;")
    print("};")
    print()
    print("// Every input whose 128-bit product leaves the low word all ones where the table of")
    print("// powers of five is truncated: the product cannot settle these, the exact conversion must.")
    print("inline constexpr LowWordAllOnes HANDED_OVER[] = {")
    print("\n".join(handed_over))
    print("};")
    print()
    print("// Every such input where the table is exact: the product settles them itself.")
    print("inline constexpr LowWordAllOnes ANSWERED[] = {")
    print("\n".join(answered))
    print("};")
    print()
    print("}  // namespace vintrel::test")


if __name__ == "__main__":
    main()
