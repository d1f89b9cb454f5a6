"""The examples of docs/python.md, run as a reader runs them, from the page itself: every
answer equals the executable's, the rows with awkward bytes (CR, NEL, form feed, bytes
that are not UTF-8) included. The Dask one runs on a LocalCluster of two worker
processes."""
import ast
import runpy
import subprocess

import pytest

import vintrel

from conftest import PYTHON, docs_block, run_executable


def write_example(name, folder):
    path = folder / name
    path.write_text(docs_block("python.md", name), encoding="utf-8")
    return path


def test_the_dask_example_gives_the_executables_answers(tmp_path):
    pytest.importorskip("distributed")
    pytest.importorskip("pandas")
    example = write_example("dask_frame.py", tmp_path)
    answers_file = tmp_path / "answers.txt"
    done = subprocess.run([PYTHON, example, answers_file], cwd=tmp_path, stdout=subprocess.PIPE, text=True,
                          check=True, timeout=600)
    assert "on 2 worker processes" in done.stdout
    rows = runpy.run_path(str(example), run_name="example")["ROWS"]
    assert any(b"\x85" in a for row in rows for a in row) and any(b"\r" in a for row in rows for a in row)
    answers = []
    for line in answers_file.read_text(encoding="ascii").splitlines():
        status, text = line.split(" ", 1)
        answers.append((ast.literal_eval(text), int(status)))
    assert answers == [run_executable(row) for row in rows]


def test_the_futures_example_gives_the_executables_answers(tmp_path):
    example = write_example("futures_example.py", tmp_path)
    done = subprocess.run([PYTHON, example], cwd=tmp_path, stdout=subprocess.PIPE, text=True, check=True)
    assert done.stdout.startswith("200000 results;")
    namespace = runpy.run_path(str(example), run_name="example")
    rows, results = namespace["ROWS"], namespace["main"]()
    assert results == [vintrel.evaluate(*row) for row in rows]
    for i in range(0, len(rows), 9973):
        assert (results[i].line_bytes, results[i].status) == run_executable(rows[i])
