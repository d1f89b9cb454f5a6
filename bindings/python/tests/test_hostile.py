"""Inputs a careless or hostile caller gives: each is refused with its own exception,
naming the argument, or answered exactly as the executable (or, past what a command line
can carry, libvintrel) answers; never a wrong line."""
import array
import re
import subprocess
import sys

import pytest

import vintrel

from conftest import PYTHON, run_executable

try:
    import numpy
except ImportError:
    numpy = None

needs_numpy = pytest.mark.skipif(numpy is None, reason="NumPy is not installed")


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
    # Buffers of numbers: their machine bytes are no text (the executable reads "-1", not ff ff ff ff).
    (("assign", array.array("h", [0x4142])), TypeError, "args[1] is of type array.array, a buffer of items of format 'h'"),
    (("assign", memoryview(b"abcd").cast("I")), TypeError, "args[1] is of type memoryview, a buffer of items of format 'I'"),
    pytest.param(("+", numpy and numpy.int32(-1), "1"), TypeError, "args[1] is of type numpy.int32", marks=needs_numpy),
    pytest.param(("lt", numpy and numpy.float64(-0.1), "0"), TypeError, "args[1] is of type numpy.float64",
                 marks=needs_numpy),
    pytest.param(("assign", numpy and numpy.uint8(65)), TypeError, "args[1] is of type numpy.uint8, a buffer of items "
                 "of format 'B' (1 bytes each) in 0 dimensions", marks=needs_numpy),
    pytest.param(("assign", "x", numpy and numpy.array([1, 2], dtype=numpy.int64)), TypeError,
                 "args[2] is of type numpy.ndarray, a buffer of items of format 'l'", marks=needs_numpy),
]


@pytest.mark.parametrize("arguments, exception, message", REFUSED)
def test_refused_arguments(arguments, exception, message):
    with pytest.raises(exception, match=re.escape(message)):
        vintrel.evaluate(*arguments)
    # The same argument in a row of evaluate_many names its row and its place there.
    with pytest.raises(exception, match=re.escape(message.replace("args[", "rows[1]["))):
        vintrel.evaluate_many([["+", "1", "2"], arguments])


# Where a refused argument stands: (the rows before its row, its row with None for it).
PLACES = [
    (0, ["+", None, "5"]),
    (1, [None, "1", "2"]),
    (300, ["+", "1", None]),  # past the first chunk
]


@pytest.mark.parametrize("before, row", PLACES, ids=["rows[0][1]", "rows[1][0]", "rows[300][2]"])
@pytest.mark.parametrize("refused, exception", [(7, TypeError), ("\udc80", UnicodeEncodeError)],
                         ids=["int", "lone surrogate"])
def test_a_refused_argument_is_named_by_its_place(before, row, refused, exception):
    index = row.index(None)
    row = [refused if argument is None else argument for argument in row]
    for call, place in ((lambda: vintrel.evaluate_many([["+", "1", "2"]] * before + [row]), f"rows[{before}][{index}]"),
                        (lambda: vintrel.evaluate(*row), f"args[{index}]")):
        with pytest.raises(exception) as raised:
            call()
        if exception is TypeError:
            assert f": {place} is of type int;" in str(raised.value)
        elif sys.version_info >= (3, 11):  # a str that UTF-8 cannot carry is named in a note
            where = "evaluate" if place.startswith("args") else "evaluate_many"
            assert raised.value.__notes__ == [f"in vintrel.{where}: {place}"]


def released_memoryview():
    view = memoryview(b"x")
    view.release()
    return view


@pytest.mark.skipif(sys.version_info < (3, 11), reason="exception notes came with Python 3.11")
@pytest.mark.parametrize("argument, exception", [
    ("\ud83d", UnicodeEncodeError),  # a lone surrogate
    (released_memoryview(), ValueError),  # a buffer that cannot be read
], ids=["lone surrogate", "released memoryview"])
def test_an_argument_that_cannot_be_read_is_named_in_a_note(argument, exception):
    with pytest.raises(exception) as raised:
        vintrel.evaluate("assign", "ok", argument)
    assert raised.value.__notes__ == ["in vintrel.evaluate: args[2]"]
    with pytest.raises(exception) as raised:
        vintrel.evaluate_many([["+"], ["assign", argument]])
    assert raised.value.__notes__ == ["in vintrel.evaluate_many: rows[1][1]"]


@pytest.mark.parametrize("rows, message", [
    (["gt 1 2"], r"rows\[0\] is str"),
    ([["+", "1", "2"], b"gt"], r"rows\[1\] is bytes"),
    ([5], r"rows\[0\] is int"),
    ([["+", "1", "2"], ["+", 7]], r"rows\[1\]\[1\] is of type int"),
    ([["assign", "x"], ["assign", "a\0"]], r"rows\[1\]\[1\] holds a NUL"),
    (5, "not iterable"),
    ([memoryview(b"gt")], r"rows\[0\] is memoryview"),  # any row with the buffer protocol
    pytest.param(numpy and numpy.array([["+", "1", "2"]], dtype=object), r"rows\[0\] is numpy.ndarray",
                 marks=needs_numpy),  # what a frame's to_numpy() gives
])
def test_refused_rows(rows, message):
    with pytest.raises((TypeError, ValueError), match=message):
        vintrel.evaluate_many(rows)


def test_a_bytearray_changed_after_its_row_was_read_keeps_its_bytes():
    # The rows' code may change an argument once its row has been read: growing a
    # bytearray moves its bytes and frees where they were. The row gets what it held.
    argument = bytearray(b"1" * 1000)

    def rows():
        yield ["assign", argument]
        argument[:] = b"2" * 100_000
        yield ["assign", argument]

    assert [r.line_bytes for r in vintrel.evaluate_many(rows())] == [
        b"result=" + b"1" * 1000 + b"&copyright=Brellwin", b"result=" + b"2" * 100_000 + b"&copyright=Brellwin"]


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


@pytest.mark.parametrize("make, refused", [
    (lambda: array.array("b", b"7"), None),
    (lambda: array.array("b", b"7\0"), ValueError),  # refused once its bytes are copied
    (lambda: array.array("h", [55]), TypeError),  # refused as its buffer is taken
], ids=["read", "holds a NUL", "wider items"])
def test_a_buffer_is_given_back_once_read(make, refused):
    # An array cannot grow while its buffer is held: append raises BufferError.
    for call in (lambda argument: vintrel.evaluate("+", argument, "1"),
                 lambda argument: vintrel.evaluate_many([["+", argument, "1"]])[0]):
        argument = make()
        if refused is None:
            assert call(argument).line == "result=8&copyright=Brellwin"
        else:
            with pytest.raises(refused):
                call(argument)
        argument.append(48)


@pytest.mark.parametrize("make", [
    pytest.param(lambda: memoryview(b"7890").cast("B", (2, 2)), id="memoryview"),
    pytest.param(lambda: numpy.array([[55, 56], [57, 48]], dtype=numpy.uint8), id="numpy", marks=needs_numpy),
    pytest.param(lambda: numpy.asfortranarray(numpy.array([[55, 56], [57, 48]], dtype=numpy.uint8)),
                 id="numpy in Fortran order", marks=needs_numpy),
    pytest.param(lambda: numpy.array([[55, 57], [56, 48]], dtype=numpy.uint8).T, id="numpy transposed",
                 marks=needs_numpy),
])
def test_a_buffer_of_two_dimensions_is_read_row_by_row(make):
    # [[55, 56], [57, 48]] is b"7890" in C order and b"7980" in Fortran order.
    result = vintrel.evaluate("+", make(), "1")
    assert (result.line_bytes, result.status) == run_executable(["+", "7890", "1"])
    assert vintrel.evaluate_many([["+", make(), "1"]]) == [result]


def test_refusals_with_a_note_leak_nothing(tmp_path):
    # Each refusal of a lone surrogate makes an exception with a note; 500,000 of them
    # would hold some 40 MB if either leaked. Measured in a fresh interpreter, after a
    # first round that lets the allocators reach their steady size.
    code = """
import os
import vintrel
def resident():
    return int(open("/proc/self/statm").read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
def refuse(count):
    for _ in range(count):
        for call in (lambda: vintrel.evaluate("assign", "ok", "\\ud83d"),
                     lambda: vintrel.evaluate_many([["assign", "\\udc80"]])):
            try:
                call()
            except UnicodeEncodeError:
                pass
refuse(10_000)
before = resident()
refuse(250_000)
print(resident() - before)
"""
    done = subprocess.run([PYTHON, "-c", code], cwd=tmp_path, stdout=subprocess.PIPE, text=True, check=True,
                          timeout=300)
    assert int(done.stdout) < 8 * 1024 * 1024, f"{int(done.stdout) / 2**20:.1f} MB more after 500,000 refusals"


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
