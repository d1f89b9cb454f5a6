"""For any list of byte strings without NUL, evaluate() gives the executable's bytes and
status: arbitrary bytes, and vectors built from function names and number-like texts so
that the functions are reached, not only the error line."""
from hypothesis import given, settings
from hypothesis import strategies as st

import vintrel

from conftest import run_executable

NAMES = ["=", "==", "equals", "is", "gt", "ge", "lt", "le", "contains", "startswith", "+", "-", "*", "/", "%",
         "round", "roundup", "rounddown", "++", "--", "assign", "GT", "Assign"]
no_nul = st.binary(max_size=40).map(lambda b: b.replace(b"\0", b"\x01"))
number = st.from_regex(rb"\A[ \t]?[-+]?[0-9]{0,25}(\.[0-9]{0,25})?([eE][-+]?[0-9]{1,4})?\Z")
vectors = st.one_of(
    st.lists(no_nul, max_size=9),
    st.tuples(st.sampled_from(NAMES).map(str.encode), st.lists(st.one_of(number, no_nul), max_size=6)).map(
        lambda t: [t[0], *t[1]]),
)


@settings(max_examples=300, deadline=None)
@given(vectors)
def test_evaluate_is_the_executable(arguments):
    result = vintrel.evaluate(*arguments)
    assert (result.line_bytes, result.status) == run_executable(arguments)
    assert vintrel.evaluate_many([arguments]) == [result]
