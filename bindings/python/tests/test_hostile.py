"""Inputs a careless or hostile caller gives: each is refused with its own exception,
naming the argument, or answered exactly as the executable (or, past what a command line
can carry, libvintrel) answers; never a wrong line."""
import sys

import pytest

import vintrel

from conftest import run_executable


class BufferWithNul:
    def __buffer__(self, flags):  # Python 3.12 and later; elsewhere not a buffer at all
        return memoryview(b"a\0b")


REFUSED = [
    ((1,), TypeError, "args[0] is of type int"),
    (("gt", None), TypeError, "args[1] is of type NoneType"),
    (("gt", 1.5, "2"), TypeError, "args[1] is of type float"),
    (("assign", ["x"]), TypeError, "args[1] is of type list"),
    (("assign", object()), TypeError, "args[1] is of type object"),
    (("assign", "a\0b"), ValueError, "args[1] holds a NUL at index 1"),
    (("assign", "x", b"\0"), ValueError, "args[2] holds a NUL at index 0"),
    ((bytearray(b"gt\0"),), ValueError, "args[0] holds a NUL at index 2"),
    (("assign", memoryview(b"xy\0")), ValueError, "args[1] holds a NUL at index 2"),
    (("assign", "x", "r", "4", "5", "6", "7", "8", "\0"), ValueError, "args[8] holds a NUL"),  # past the sixth too
    (("assign", "\udc80"), UnicodeEncodeError, "surrogates not allowed"),
    (("assign", "ok", "\ud83d"), UnicodeEncodeError, "surrogates not allowed"),
]


@pytest.mark.parametrize("arguments, exception, message", REFUSED)
def test_refused_arguments(arguments, exception, message):
    with pytest.raises(exception, match=message.replace("[", r"\[").replace("]", r"\]")):
        vintrel.evaluate(*arguments)
    # The same argument in a row of evaluate_many names its row.
    with pytest.raises(exception):
        vintrel.evaluate_many([["+", "1", "2"], arguments])


@pytest.mark.skipif(sys.version_info < (3, 11), reason="exception notes came with Python 3.11")
def test_a_lone_surrogate_is_named_in_a_note():
    with pytest.raises(UnicodeEncodeError) as raised:
        vintrel.evaluate("assign", "ok", "\ud83d")
    assert raised.value.__notes__ == ["in vintrel.evaluate: args[2]"]
    with pytest.raises(UnicodeEncodeError) as raised:
        vintrel.evaluate_many([["+"], ["assign", "\udc80"]])
    assert raised.value.__notes__ == ["in vintrel.evaluate_many: rows[1][1]"]


@pytest.mark.parametrize("rows, message", [
    (["gt 1 2"], r"rows\[0\] is str"),
    ([["+", "1", "2"], b"gt"], r"rows\[1\] is bytes"),
    ([5], r"rows\[0\] is int"),
    ([["+", "1", "2"], ["+", 7]], r"rows\[1\]\[1\] is of type int"),
    ([["assign", "x"], ["assign", "a\0"]], r"rows\[1\]\[1\] holds a NUL"),
    (5, "not iterable"),
])
def test_refused_rows(rows, message):
    with pytest.raises((TypeError, ValueError), match=message):
        vintrel.evaluate_many(rows)


def test_an_error_raised_by_the_rows_comes_through():
    def rows():
        yield ["+", "1", "2"]
        raise KeyError("from the rows")
    with pytest.raises(KeyError, match="from the rows"):
        vintrel.evaluate_many(rows())


def test_a_buffer_whose_code_raises_or_holds_a_nul():
    class Failing:
        def __buffer__(self, flags):
            raise OSError("no buffer today")
    try:
        memoryview(BufferWithNul())
    except TypeError:
        pytest.skip("__buffer__ needs Python 3.12")
    with pytest.raises(ValueError, match="NUL"):
        vintrel.evaluate("assign", BufferWithNul())
    with pytest.raises(OSError, match="no buffer today"):
        vintrel.evaluate("assign", Failing())


TEN_MB = 10 * 1024 * 1024


@pytest.mark.parametrize("arguments", [
    [b"assign", b"x" * TEN_MB, b"v"],
    [b"contains", b"ab" * (TEN_MB // 2), b"b" * 3],
    [b"startswith", b"\xff" * TEN_MB, b"\xff" * TEN_MB],
    [b"lt", b"9" * TEN_MB, b"1e300"],
    [b"round", b"0." + b"0" * TEN_MB + b"1"],
    [b"assign", b"v", b"n" * TEN_MB],
    [b"equals", b"A" * TEN_MB, b"a" * TEN_MB, b"r" * TEN_MB, b"t" * TEN_MB],
], ids=["assign", "contains", "startswith", "lt", "round", "long name", "equals"])
def test_ten_megabyte_arguments(arguments, library):
    # Past the 128 KiB a command line carries per argument: libvintrel is the reference.
    result = vintrel.evaluate(*arguments)
    assert (result.line_bytes, result.status) == library.evaluate(arguments)
    assert vintrel.evaluate(*(a.decode("latin-1") if a.isascii() else a for a in arguments)) == result
    assert vintrel.evaluate_many([arguments]) == [result]


@pytest.mark.parametrize("count", [0, 1, 2, 6, 7, 50])
def test_argument_counts_from_0_to_50(count):
    arguments = ["gt", "10", "9.5", "bigger", "yes", "no", *(f"extra{i}" for i in range(44))][:count]
    result = vintrel.evaluate(*arguments)
    assert (result.line_bytes, result.status) == run_executable(arguments)
    assert vintrel.evaluate_many([arguments]) == [result]
