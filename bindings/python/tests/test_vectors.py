"""Every vector of the C++ project's vector writer (the end-to-end table, the evaluation
seed corpus, the hand-over and subnormal cases, 4000 generated vectors): the package gives
libvintrel's line and status, which are the executable's (checked here too), with the
arguments as bytes, as str where they are UTF-8, as memoryview, and through
evaluate_many."""
import pytest

import vintrel

from conftest import run_executable


def test_the_groups_are_all_there(vectors):
    groups = {v.group for v in vectors}
    assert groups == {"end_to_end", "seed_corpus", "hand_over", "subnormal_halfway", "generated"}
    assert sum(v.group == "generated" for v in vectors) == 4000


def as_text(argument: bytes):
    try:
        return argument.decode("utf-8")
    except UnicodeDecodeError:
        return None


def test_every_vector_as_bytes_str_and_memoryview(vectors):
    wrong = []
    for v in vectors:
        expected = (v.line, v.status)
        forms = {"bytes": v.arguments, "memoryview": tuple(memoryview(a) for a in v.arguments)}
        texts = tuple(as_text(a) for a in v.arguments)
        if None not in texts:
            forms["str"] = texts
        for form, arguments in forms.items():
            result = vintrel.evaluate(*arguments)
            if (result.line_bytes, result.status) != expected:
                wrong.append((v.group, form, v.arguments, result))
    assert not wrong, f"{len(wrong)} vectors differ, the first: {wrong[:3]}"


def test_evaluate_many_gives_each_rows_answer(vectors):
    results = vintrel.evaluate_many(v.arguments for v in vectors)
    assert [(r.line_bytes, r.status) for r in results] == [(v.line, v.status) for v in vectors]
    assert results == [vintrel.evaluate(*v.arguments) for v in vectors]


@pytest.mark.parametrize("group", ["end_to_end", "seed_corpus", "hand_over", "subnormal_halfway", "generated"])
def test_the_executable_agrees(vectors, group):
    # The end-to-end table holds arguments past Linux's 128 KiB limit for one argument:
    # those only the library can take.
    carried = [v for v in vectors if v.group == group and all(len(a) < 131072 for a in v.arguments)]
    assert carried
    wrong = []
    for v in carried:
        result = vintrel.evaluate(*v.arguments)
        if run_executable(v.arguments) != (result.line_bytes, result.status):
            wrong.append((v.arguments, result))
    assert not wrong, f"{len(wrong)} of {len(carried)} differ, the first: {wrong[:3]}"
