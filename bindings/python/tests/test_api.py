"""The package as Python code sees it: where it is loaded from, its version, the forms an
argument may take, and the Result type."""
import array
import copy
import ctypes
import importlib.metadata
import os
import pickle
import re
import subprocess
import sys
from pathlib import Path

import pytest

import vintrel

from conftest import PYTHON, REPOSITORY

try:
    import numpy
except ImportError:
    numpy = None


def test_the_installed_package_is_tested_not_the_source_tree():
    # Installed into an environment (which may lie in the checkout's build folder), not
    # imported from the package's sources.
    module = Path(vintrel.__file__).resolve()
    assert Path(sys.prefix).resolve() in module.parents
    assert REPOSITORY / "bindings" / "python" not in module.parents
    assert Path(vintrel._vintrel.__file__).suffix == ".so"


def test_version_is_the_projects():
    text = (REPOSITORY / "CMakeLists.txt").read_text()
    version = re.search(r"project\(\s*vintrel\s+VERSION\s+([0-9.]+)", text).group(1)
    assert vintrel.__version__ == version == importlib.metadata.version("vintrel")


def test_the_module_needs_no_libvintrel_so():
    maps = Path("/proc/self/maps").read_text()
    assert "libvintrel" not in maps


ARGUMENT_FORMS = [
    pytest.param(lambda t: t, id="str"),
    pytest.param(lambda t: t.encode(), id="bytes"),
    pytest.param(lambda t: bytearray(t.encode()), id="bytearray"),
    pytest.param(lambda t: memoryview(t.encode()), id="memoryview"),
    pytest.param(lambda t: array.array("B", t.encode()), id="array"),
    pytest.param(lambda t: array.array("b", t.encode()), id="array of signed bytes"),
    pytest.param(lambda t: (ctypes.c_char * len(t.encode())).from_buffer_copy(t.encode()), id="ctypes chars"),
    pytest.param(lambda t: numpy.frombuffer(t.encode(), dtype=numpy.uint8), id="numpy uint8",
                 marks=pytest.mark.skipif(numpy is None, reason="NumPy is not installed")),
    pytest.param(lambda t: memoryview(b"".join(bytes([c, 0x21]) for c in t.encode()))[::2], id="strided memoryview"),
]


@pytest.mark.parametrize("form", ARGUMENT_FORMS)
@pytest.mark.parametrize("arguments, line, status", [
    (("gt", "10", "9.5", "bigger", "yes", "no"), "bigger=yes&copyright=Brellwin", 1),
    (("+", "7", "5"), "result=12&copyright=Brellwin", 0),
    (("assign", "été ☃", "v"), "v=été ☃&copyright=Brellwin", 0),
    (("contains", "", ""), "result=true&copyright=Brellwin", 1),
    pytest.param(("assign", "x" * 487), "result=" + "x" * 487 + "&copyright=Brellwin", 0,
                 id="one byte past the stack's line"),  # 513 bytes
])
def test_every_argument_form_gives_the_same_answer(form, arguments, line, status):
    result = vintrel.evaluate(*(form(a) for a in arguments))
    assert (result.line, result.line_bytes, result.status) == (line, line.encode(), status)
    assert not result.is_error


PAGE = REPOSITORY / "docs" / "python.md"


def test_bytes_that_are_not_utf8_round_trip_through_line(tmp_path):
    result = vintrel.evaluate(b"assign", b"\xff\xfe\x85\r\x0c\xc3", b"\xe9")
    assert result.line_bytes == b"\xe9=\xff\xfe\x85\r\x0c\xc3&copyright=Brellwin"
    assert result.line.encode("utf-8", "surrogateescape") == result.line_bytes
    # What the page's table says of line holds in any locale, also where the file
    # system's encoding is ASCII (the C locale without UTF-8 mode).
    row = next(line for line in PAGE.read_text(encoding="utf-8").splitlines() if line.startswith("| `line` |"))
    promise = re.findall(r"`([^`]*)`", row)[-1]
    assert "line_bytes" in promise, row
    check = (f"import os\nimport vintrel\nresult = vintrel.evaluate(b'assign', '\\u00e9t\\u00e9'.encode() + b'\\xff\\x80', b'\\xe9')\n"
             f"assert {promise}, result")
    for environment in ({}, {"LC_ALL": "C", "PYTHONUTF8": "0"}):
        done = subprocess.run([PYTHON, "-c", check], cwd=tmp_path, env={**os.environ, **environment},
                              stderr=subprocess.PIPE, text=True, check=False)
        assert done.returncode == 0, (environment, promise, done.stderr)


def test_the_error_line_is_an_error_and_a_result_named_error_is_not(error_line):
    error = vintrel.evaluate("/", "7", "0")
    assert (error.line_bytes, error.status, error.is_error) == (error_line, 1, True)
    assert vintrel.evaluate().is_error and vintrel.evaluate("frobnicate", "1", "2").is_error
    # A result line may begin with "error=" when that is the result name the caller chose.
    named = vintrel.evaluate("assign", error_line[len("error="):].decode(), "error")
    assert named.line_bytes.startswith(b"error=") and not named.is_error
    holds = vintrel.evaluate("equals", "a", "A", "error")
    assert (holds.status, holds.is_error) == (1, False)


def test_result_is_an_immutable_value():
    result = vintrel.evaluate("gt", "10", "9.5", "bigger", "yes", "no")
    same = vintrel.evaluate(b"gt", b"10", b"9.5", b"bigger", b"yes", b"no")
    assert result == same and not result != same and hash(result) == hash(same)
    assert result != vintrel.evaluate("gt", "9.5", "10", "bigger", "yes", "yes")  # the same line, another status
    assert len({result, same, vintrel.evaluate("+", "7", "5")}) == 2
    assert result != ("bigger=yes&copyright=Brellwin", 1)
    assert repr(result) == "vintrel.Result(line='bigger=yes&copyright=Brellwin', status=1)"
    line, status = result
    assert (line, status) == tuple(result) == (result[0], result[1]) == ("bigger=yes&copyright=Brellwin", 1)
    assert len(result) == 2
    with pytest.raises(IndexError):
        result[2]
    for name in ("line", "line_bytes", "status", "is_error", "other"):
        with pytest.raises(AttributeError):
            setattr(result, name, 0)
    with pytest.raises(TypeError):
        class Sub(vintrel.Result):  # noqa: F841
            pass


@pytest.mark.parametrize("make", [pickle.loads, copy.copy, copy.deepcopy], ids=["pickle", "copy", "deepcopy"])
def test_results_pickle_and_copy(make, error_line):
    for result in (vintrel.evaluate("assign", b"\xff", "v"), vintrel.evaluate()):
        again = make(pickle.dumps(result)) if make is pickle.loads else make(result)
        assert again == result and again.is_error == result.is_error and again.line == result.line
    assert vintrel.Result(error_line, 1).is_error and not vintrel.Result(error_line, 0).is_error
    with pytest.raises(ValueError):
        vintrel.Result(b"x", 2)
    with pytest.raises(TypeError):
        vintrel.Result("x", 0)


def test_evaluate_many_takes_any_iterable_of_rows():
    rows = [["+", "7", "5"], ("gt", b"1", memoryview(b"2")), iter(["assign", "x"]), []]
    results = vintrel.evaluate_many(r for r in rows)
    assert [r.line for r in results[:3]] == ["result=12&copyright=Brellwin", "result=false&copyright=Brellwin",
                                             "result=x&copyright=Brellwin"]
    assert results[3].is_error
    assert vintrel.evaluate_many([]) == []
    # Several chunks, and rows whose lines pass the stack's buffer.
    rows = [["+", str(i), "1"] if i % 7 else ["assign", "x" * i] for i in range(5000)]
    assert vintrel.evaluate_many(rows) == [vintrel.evaluate(*row) for row in rows]


def test_the_chunks_are_as_the_page_says():
    source = (REPOSITORY / "bindings" / "python" / "src" / "vintrel" / "_vintrel.c").read_text(encoding="utf-8")
    rows = re.search(r"#define CHUNK_ROWS (\d+)", source).group(1)
    kib = re.search(r"#define CHUNK_BYTES \((\d+) \* 1024\)", source).group(1)
    page = " ".join(PAGE.read_text(encoding="utf-8").split())
    assert f"a chunk at a time ({rows} rows, or fewer when their arguments pass {kib} KiB)" in page


class Rows:
    """Rows whose __length_hint__ is wrong, as it may be: the list is made that long first."""

    def __init__(self, rows, hint):
        self.rows, self.hint = rows, hint

    def __iter__(self):
        return self

    def __next__(self):
        if not self.rows:
            raise StopIteration
        return self.rows.pop(0)

    def __length_hint__(self):
        return self.hint


@pytest.mark.parametrize("hint", [0, 2, 3, 4, 1000])
def test_evaluate_many_whatever_the_length_hint(hint):
    rows = [["+", "1", str(i)] for i in range(3)]
    assert vintrel.evaluate_many(Rows(list(rows), hint)) == [vintrel.evaluate(*row) for row in rows]


@pytest.mark.parametrize("hint", [10**8, 2**40])
def test_a_huge_length_hint_makes_no_huge_list(hint, tmp_path):
    # Results made ahead for 10**8 rows would take 800 MB; the address space here has 200.
    code = f"""
import resource
import vintrel
class Rows:
    def __init__(self):
        self.rows = [["+", "1", str(i)] for i in range(3)]
    def __iter__(self):
        return iter(self.rows)
    def __length_hint__(self):
        return {hint}
resource.setrlimit(resource.RLIMIT_AS, (200 << 20, resource.getrlimit(resource.RLIMIT_AS)[1]))
print([result.line for result in vintrel.evaluate_many(Rows())])
"""
    done = subprocess.run([PYTHON, "-c", code], cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, check=False, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout == str([f"result={i + 1}&copyright=Brellwin" for i in range(3)]) + "\n"


def test_the_unfinished_results_are_out_of_the_garbage_collectors_reach():
    # The rows' own code may ask the collector for every object it tracks and read them:
    # the list of results, made ahead with empty places, must not be among them.
    import gc

    def rows():
        for i in range(300):
            if i < 3:
                for seen in gc.get_objects():
                    if type(seen) is list:
                        for _ in seen:
                            pass
            yield ["+", str(i), "1"]

    results = vintrel.evaluate_many(rows())
    assert [r.line for r in results[:2]] == ["result=1&copyright=Brellwin", "result=2&copyright=Brellwin"]
    assert len(results) == 300 and gc.is_tracked(results)
