"""python -m vintrel against the executable, byte for byte: the line on standard output,
the status, nothing on standard error; arguments that are not UTF-8 too, and a standard
output that cannot be written."""
import os
import subprocess

import pytest

from conftest import NATIVE_BUILD, PYTHON, run_executable

CASES = [
    [],
    ["gt", "10", "9.5", "bigger", "yes", "no"],
    ["+", "7", "5", "total"],
    ["/", "7", "0"],
    ["round"],
    ["assign", "a&b=c", "v"],
    ["assign", "été ☃", "ü"],
    [b"assign", b"\xff\xfe\x80", b"\xe9"],
    [b"equals", b"\xc3", b"\xc3\xa9"],
    [b"contains", b"\x85\r\x0c\n", b"\r"],
    ["assign", "-c", "-m"],
    ["assign", "x" * 100_000],
]


def run_module(arguments, cwd, **options):
    return subprocess.run([PYTHON, "-m", "vintrel", *arguments], cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=False, **options)


@pytest.mark.parametrize("arguments", CASES, ids=lambda a: " ".join(map(repr, a))[:40])
def test_python_m_vintrel_is_the_executable(arguments, tmp_path):
    done = run_module(arguments, tmp_path)
    assert done.stderr == b""
    assert (done.stdout, done.returncode) == run_executable(arguments)


@pytest.mark.parametrize("locale", ["C", "C.UTF-8"])
def test_non_utf8_arguments_round_trip_in_any_locale(locale, tmp_path):
    arguments = [b"assign", b"\xff\x80 \xc3(", b"n\xe9"]
    environment = {**os.environ, "LC_ALL": locale, "PYTHONUTF8": "0"}
    done = run_module(arguments, tmp_path, env=environment)
    assert (done.stdout, done.returncode, done.stderr) == (*run_executable(arguments), b"")


def test_a_reader_that_has_gone_gives_status_1_and_no_message(tmp_path):
    for command in ([PYTHON, "-m", "vintrel", "+", "7", "5"], None):
        read_end, write_end = os.pipe()
        os.close(read_end)
        if command is None:
            command = [NATIVE_BUILD / "vintrel", "+", "7", "5"]
        done = subprocess.run(command, cwd=tmp_path, stdout=write_end, stderr=subprocess.PIPE, check=False)
        os.close(write_end)
        assert (done.returncode, done.stderr) == (1, b""), command



def fill(descriptor):
    """Writes to the non-blocking descriptor until its pipe is full; what was written."""
    written = bytearray()
    while True:
        try:
            written += b"f" * os.write(descriptor, b"f" * 4096)
        except BlockingIOError:
            return bytes(written)


@pytest.mark.parametrize("arguments, full", [
    (["assign", "x" * 100_000, "v"], False),  # more than the pipe holds (64 KiB)
    (["gt", "10", "9.5", "bigger", "yes", "no"], True),  # nothing fits at first
], ids=["longer than the pipe", "a full pipe"])
def test_a_non_blocking_standard_output_gets_the_whole_line(arguments, full, tmp_path):
    # Standard output is a pipe whose description is non-blocking (as a parent that set
    # O_NONBLOCK on a shared pipe leaves it): a write that does not fit fails with EAGAIN.
    # Its reader starts reading only after a second, or once the command has ended: the
    # line must come whole, with the status, from the module as from the executable.
    for command in ([PYTHON, "-m", "vintrel", *arguments], [NATIVE_BUILD / "vintrel", *arguments]):
        read_end, write_end = os.pipe()
        try:
            os.set_blocking(write_end, False)
            before = fill(write_end) if full else b""
            process = subprocess.Popen(command, cwd=tmp_path, stdout=write_end, stderr=subprocess.PIPE)
        finally:
            os.close(write_end)
        with process, open(read_end, "rb") as reader:
            try:
                process.wait(timeout=1)
            except subprocess.TimeoutExpired:
                pass  # waiting for the reader, as it should
            read = reader.read()
            status = process.wait(timeout=60)
            assert process.stderr.read() == b"", command
        assert (read, status) == (before + run_executable(arguments)[0], run_executable(arguments)[1]), command[:3]
