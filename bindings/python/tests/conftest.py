"""What the tests share: the native build to compare with, and the vectors that libvintrel
answered (tests/face_vectors.cpp of the C++ project), made once per test run.

The tests import the installed package (a wheel installed into a virtual environment),
never the source tree: run them from outside bindings/python/src, with the environment's
python, e.g. `cd /tmp && VENV/bin/python -m pytest CHECKOUT/bindings/python/tests`.

VINTREL_NATIVE_BUILD names the native build (default: the ci preset's, build/ci of the
checkout); it holds the executable (vintrel), the shared library (lib/libvintrel.so.1)
and the vectors' writer (tests/face_vectors). VINTREL_VECTOR_SEED picks other generated
vectors than the writer's fixed seed.
"""
import ctypes
import json
import os
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

import pytest

TESTS = Path(__file__).resolve().parent
REPOSITORY = TESTS.parent.parent.parent
NATIVE_BUILD = Path(os.environ.get("VINTREL_NATIVE_BUILD", REPOSITORY / "build" / "ci")).resolve()


def need(path: Path, what: str) -> Path:
    if not path.exists():
        pytest.fail(f"{what} is missing: {path}. Build it first (cmake --preset ci && cmake --build --preset ci), "
                    "or set VINTREL_NATIVE_BUILD.", pytrace=False)
    return path


@dataclass(frozen=True)
class Vector:
    group: str
    arguments: tuple[bytes, ...]
    line: bytes
    status: int


def run_executable(arguments, **options) -> tuple[bytes, int]:
    """The executable's line and status for the arguments after its name (bytes or str)."""
    executable = need(NATIVE_BUILD / "vintrel", "The native vintrel executable")
    done = subprocess.run([executable, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False,
                          **options)
    assert done.stderr == b"", f"vintrel wrote to standard error: {done.stderr!r}"
    return done.stdout, done.returncode


class Library:
    """libvintrel.so.1 of the native build through ctypes: the reference for arguments that no
    command line can carry (Linux limits one argument to 128 KiB)."""

    def __init__(self) -> None:
        self.library = ctypes.CDLL(str(need(NATIVE_BUILD / "lib" / "libvintrel.so.1", "libvintrel.so.1")))
        self.library.vintrel_evaluate.restype = ctypes.c_size_t
        self.library.vintrel_evaluate.argtypes = [ctypes.c_int, ctypes.POINTER(ctypes.c_char_p), ctypes.c_char_p,
                                                  ctypes.c_size_t, ctypes.POINTER(ctypes.c_int)]

    def evaluate(self, arguments: list[bytes]) -> tuple[bytes, int]:
        argv = (ctypes.c_char_p * len(arguments))(*arguments)
        length = self.library.vintrel_evaluate(len(arguments), argv, None, 0, None)
        line = ctypes.create_string_buffer(length)
        status = ctypes.c_int(-1)
        self.library.vintrel_evaluate(len(arguments), argv, line, length, ctypes.byref(status))
        return line.raw, status.value


@pytest.fixture(scope="session")
def library() -> Library:
    return Library()


@pytest.fixture(scope="session")
def vectors() -> list[Vector]:
    writer = need(NATIVE_BUILD / "tests" / "face_vectors", "The vectors' writer face_vectors")
    seed = [os.environ["VINTREL_VECTOR_SEED"]] if os.environ.get("VINTREL_VECTOR_SEED") else []
    written = subprocess.run([writer, REPOSITORY / "fuzz" / "corpus" / "evaluate", "4000", *seed],
                             stdout=subprocess.PIPE, check=True).stdout
    return [Vector(c["group"], tuple(bytes.fromhex(a) for a in c["arguments"]), bytes.fromhex(c["line"]), c["status"])
            for c in json.loads(written)["cases"]]


@pytest.fixture(scope="session")
def error_line() -> bytes:
    return run_executable([])[0]


def docs_block(page: str, name: str) -> str:
    """The code block that docs/<page> gives as the file name (after `<!-- file: name -->`)."""
    text = (REPOSITORY / "docs" / page).read_text(encoding="utf-8")
    marker = f"<!-- file: {name} -->"
    assert marker in text, f"docs/{page} has no block for {name}"
    after = text.split(marker, 1)[1].lstrip("\n")
    assert after.startswith("```"), f"docs/{page}: no code block right after {marker}"
    return after.split("\n", 1)[1].split("\n```", 1)[0] + "\n"


PYTHON = sys.executable
