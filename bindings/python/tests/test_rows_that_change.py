"""Rows whose own code changes them while they are read: an argument's __buffer__ or
__release_buffer__ (Python 3.12 and later), an exception's add_note, a row's __len__ or
__iter__ may clear or refill the row, the list of rows or another argument, and free the
object being read. The answer is the executable's for the arguments as they were read;
never a crash. Each case runs in a fresh interpreter, so that a crash is reported as the
case's failure rather than ending the test run."""
import subprocess
import sys

import pytest

from conftest import PYTHON, run_executable

# What each case's code has at hand: Seven, an argument whose buffer holds b"7" and that
# runs `then` (once) as its buffer is taken; Released, one that runs `then` as its
# buffer is given back; show(), which prints each Result as "line status".
PRELUDE = '''
import sys
import vintrel

class Seven:
    def __init__(self, then=None):
        self.then = then
    def run_then(self):
        then, self.then = self.then, None  # once, and without a cycle through the row
        if then is not None:
            then()
    def __buffer__(self, flags):
        self.run_then()
        return memoryview(b"7")

class Released(Seven):
    def __buffer__(self, flags):
        return memoryview(b"7")
    def __release_buffer__(self, view):
        view.release()
        self.run_then()

def show(results):
    for result in results:
        print(result.line, result.status)
'''

needs_buffer_in_python = pytest.mark.skipif(sys.version_info < (3, 12), reason="__buffer__ came with Python 3.12")

# (the code, the argument vectors whose answers it must print, in order)
CASES = [
    pytest.param('''
row = ["+", None, "1"]
row[1] = Seven(row.clear)  # the row holds the only reference
show(vintrel.evaluate_many([row, ["+", "2", "2"]]))
''', [["+", "7"], ["+", "2", "2"]], id="a list row cleared by its item", marks=needs_buffer_in_python),
    pytest.param('''
row = ["+", None, "1"]
row[1] = Seven(lambda: row.__setitem__(slice(None), ["assign", "x", "y"]))
show(vintrel.evaluate_many([row]))
''', [["+", "7", "y"]], id="a list row refilled by its item", marks=needs_buffer_in_python),
    pytest.param('''
class Row(list):  # read through a copy, as any sequence that is no list or tuple
    pass
row = Row(["+", None, "1"])
row[1] = Seven(row.clear)
show(vintrel.evaluate_many((row,)))
''', [["+", "7", "1"]], id="a list subclass's row cleared by its item", marks=needs_buffer_in_python),
    pytest.param('''
def rows():
    row = ["+", None, "1"]
    row[1] = Seven(row.clear)
    yield row
    del row
    yield ["+", "2", "2"]
show(vintrel.evaluate_many(rows()))
''', [["+", "7"], ["+", "2", "2"]], id="a generator's row cleared by its item", marks=needs_buffer_in_python),
    pytest.param('''
row = ["+", None, "1"]
row[1] = Released(row.clear)
show(vintrel.evaluate_many([row]))
''', [["+", "7"]], id="a row cleared as its item's buffer is given back", marks=needs_buffer_in_python),
    pytest.param('''
rows = [("+", None, "1"), ["+", "2", "2"]]
rows[0] = ("+", Seven(rows.clear), "1")  # a tuple row, whose list of rows is emptied
show(vintrel.evaluate_many(rows))
''', [["+", "7", "1"]], id="the list of rows cleared by an item", marks=needs_buffer_in_python),
    pytest.param('''
class Arguments:
    def __init__(self, items):
        self.items = items
    def __iter__(self):
        return iter(self.items)
row = Arguments(["+", None, "1"])
row.items[1] = Seven(row.items.clear)
show(vintrel.evaluate_many([row]))
''', [["+", "7", "1"]], id="an iterable row cleared by its item", marks=needs_buffer_in_python),
    pytest.param('''
row = ["+", None, "1"]
row[1] = Seven(row.clear)
show([vintrel.evaluate(*row)])
''', [["+", "7", "1"]], id="evaluate with a row cleared by its item", marks=needs_buffer_in_python),
    pytest.param('''
name = bytearray(b"v")
show([vintrel.evaluate("assign", Seven(lambda: name.__setitem__(slice(None), b"w" * 100_000)), name)])
''', [["assign", "7", "w" * 100_000]], id="evaluate with an argument grown by another's code",
        marks=needs_buffer_in_python),
    pytest.param('''
class Refused(Exception):
    def add_note(self, note):
        row.clear()
        super().add_note(note)
class Failing:
    def __buffer__(self, flags):
        raise Refused()
row = ["+", Failing(), "1"]
try:
    vintrel.evaluate_many([row])
except Refused as refused:
    print(refused.__notes__)
''', "['in vintrel.evaluate_many: rows[0][1]']", id="a row cleared by the note on its refusal",
        marks=needs_buffer_in_python),
    pytest.param('''
class Rows(list):
    def __len__(self):  # asked for the length hint once the rows' iterator is made
        self.clear()
        return 0
show(vintrel.evaluate_many(Rows([["+", "1", "1"]])))
''', [], id="rows that clear themselves when their length is asked"),
    pytest.param('''
class Arguments:
    def __init__(self, rows):
        self.rows = rows
    def __iter__(self):
        self.rows.clear()  # drops this row from the list of rows
        return iter(["+", "3", "3"])
rows = [None, ["+", "2", "2"]]
rows[0] = Arguments(rows)
show(vintrel.evaluate_many(rows))
''', [["+", "3", "3"]], id="a row that clears the list of rows as it is read"),
]


@pytest.mark.parametrize("code, expected", CASES)
def test_a_row_that_changes_itself_gets_the_answer_for_what_was_read(code, expected, tmp_path):
    done = subprocess.run([PYTHON, "-c", PRELUDE + code], cwd=tmp_path, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, check=False, timeout=60)
    assert done.returncode == 0, f"exit status {done.returncode}: {done.stderr}"
    if isinstance(expected, str):
        assert done.stdout == expected + "\n"
        return
    lines = []
    for arguments in expected:
        line, status = run_executable(arguments)
        lines.append(f"{line.decode()} {status}\n")
    assert done.stdout == "".join(lines)
