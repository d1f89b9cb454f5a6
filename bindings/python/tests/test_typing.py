"""py.typed and the stub: the stub declares what the module defines (stubtest), and mypy
--strict accepts a typed consumer and rejects the misuses, against the installed package."""
import shutil
import subprocess

import pytest

from conftest import PYTHON, TESTS


def mypy(file, tmp_path):
    return subprocess.run([PYTHON, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache"),
                           str(file)], cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          check=False)


@pytest.fixture
def consumers(tmp_path):
    pytest.importorskip("mypy")
    # Copied out of the checkout, so that nothing but the installed package is found.
    for name in ("typed_consumer.py", "wrong_consumer.py"):
        shutil.copy(TESTS / "consumers" / name, tmp_path / name)
    return tmp_path


def test_mypy_strict_accepts_a_typed_consumer(consumers):
    checked = mypy(consumers / "typed_consumer.py", consumers)
    assert checked.returncode == 0, checked.stdout
    ran = subprocess.run([PYTHON, consumers / "typed_consumer.py"], cwd=consumers, stdout=subprocess.PIPE, check=True)
    assert ran.stdout.startswith(b"total=12&copyright=Brellwin (status 0, 27 bytes)")


def test_mypy_strict_rejects_each_misuse(consumers):
    checked = mypy(consumers / "wrong_consumer.py", consumers)
    assert checked.returncode == 1
    lines = {int(line.split(":")[1]) for line in checked.stdout.splitlines() if ": error:" in line}
    assert lines == {4, 5, 6, 7}, checked.stdout


def test_the_stub_declares_only_what_the_module_defines(tmp_path):
    # A name in the stub that the module lacks lets a checked consumer fail at run time
    # with AttributeError.
    pytest.importorskip("mypy.stubtest")
    checked = subprocess.run([PYTHON, "-m", "mypy.stubtest", "vintrel"], cwd=tmp_path, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, check=False)
    assert checked.returncode == 0, checked.stdout
