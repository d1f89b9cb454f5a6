"""Safe in every host: many threads at once get the right answers, evaluate_many lets other
threads run while it evaluates, and the caller's floating-point state neither changes an
answer nor is changed by a call."""
import ctypes
import ctypes.util
import os
import signal
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

import vintrel

# Answers that depend on the rounding mode if the evaluation ran in the caller's: ties
# and sums rounded to double, reading near the ends of the range.
ROUNDING_SENSITIVE = [
    ("gt", "9007199254740993.00001", "9007199254740992"),
    ("round", "0.49999999999999994"),
    ("roundup", "0.00009999999999999995"),
    ("round", "-2.5"),
    ("lt", "0.30000000000000004", "0.3"),
    ("ge", "1.00000000000000011102230246251565404236316680908203125", "1.0000000000000002"),
    ("gt", "1.7976931348623158e308", "1.7976931348623157e308"),
    ("lt", "2.4703282292062328e-324", "4.9406564584124654e-324"),
    ("le", "2.2250738585072011e-308", "2.2250738585072014e-308"),
    ("gt", "123456789012345678901234567890e-10", "12345678901234567890"),
]


def test_threads_at_once_get_the_answers_of_one(vectors):
    rows = [v.arguments for v in vectors]
    expected = [(v.line, v.status) for v in vectors]

    def one_by_one(offset):
        return [(r.line_bytes, r.status) for r in (vintrel.evaluate(*row) for row in rows[offset:] + rows[:offset])]

    def many(offset):
        return [(r.line_bytes, r.status) for r in vintrel.evaluate_many(rows[offset:] + rows[:offset])]

    with ThreadPoolExecutor(max_workers=8) as pool:
        futures = [pool.submit(one_by_one if i % 2 else many, i * 97) for i in range(16)]
        for i, future in enumerate(futures):
            assert future.result() == expected[i * 97:] + expected[:i * 97]


def test_evaluate_many_releases_the_gil_while_it_evaluates():
    # With a switch interval of an hour, another thread gets the GIL during the call only
    # when the call releases it; the counting thread sleeps (releasing it) between counts.
    counted = 0
    stop = threading.Event()

    def count():
        nonlocal counted
        while not stop.is_set():
            counted += 1
            time.sleep(0)

    interval = sys.getswitchinterval()
    counter = threading.Thread(target=count)
    sys.setswitchinterval(3600)
    try:
        counter.start()
        time.sleep(0.01)
        before = counted
        vintrel.evaluate_many([["lt", "1" * 300, "1e300"]] * 200_000)
        during = counted - before
    finally:
        stop.set()
        sys.setswitchinterval(interval)
        counter.join()
    assert during > 0


def test_ctrl_c_stops_evaluate_many_over_a_list_long_before_its_end():
    # Rows from a list run no Python code that would look for signals. A real SIGINT,
    # sent by a timer thread a twentieth of the way into the call, must raise
    # KeyboardInterrupt before half of the call has gone; the times are measured here,
    # so that a slow or busy machine scales both alike.
    rows = [["contains", "ab" * 20_000, "bbb"]] * 120_000
    handler = signal.signal(signal.SIGINT, signal.default_int_handler)
    timer = None
    try:
        started = time.monotonic()
        vintrel.evaluate_many(rows[:len(rows) // 20])
        twentieth = time.monotonic() - started
        timer = threading.Timer(twentieth, os.kill, (os.getpid(), signal.SIGINT))
        started = time.monotonic()
        with pytest.raises(KeyboardInterrupt):
            timer.start()
            vintrel.evaluate_many(rows)
        interrupted_after = time.monotonic() - started
    finally:
        if timer is not None:
            timer.cancel()
            timer.join()
        signal.signal(signal.SIGINT, handler)
    assert interrupted_after < 10 * twentieth, (interrupted_after, twentieth)


@pytest.fixture
def fenv():
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    for name in ("fesetround", "fegetround", "feenableexcept", "fedisableexcept", "fetestexcept", "feclearexcept"):
        getattr(libm, name).restype = ctypes.c_int
    yield libm
    libm.fedisableexcept(0x3D)
    libm.fesetround(0)


# glibc on x86-64: FE_TONEAREST 0, FE_DOWNWARD 0x400, FE_UPWARD 0x800, FE_TOWARDZERO 0xC00;
# FE_INVALID 1, FE_DIVBYZERO 4, FE_OVERFLOW 8, FE_UNDERFLOW 0x10, FE_INEXACT 0x20.
@pytest.mark.skipif(not sys.platform.startswith("linux") or not __import__("platform").machine() == "x86_64",
                    reason="the constants are glibc's on x86-64")
@pytest.mark.parametrize("mode", [0x400, 0x800, 0xC00], ids=["downward", "upward", "toward zero"])
def test_the_callers_rounding_mode_changes_nothing(fenv, mode):
    expected = [vintrel.evaluate(*row) for row in ROUNDING_SENSITIVE]
    expected_many = vintrel.evaluate_many(ROUNDING_SENSITIVE)
    assert fenv.fesetround(mode) == 0
    try:
        got = [vintrel.evaluate(*row) for row in ROUNDING_SENSITIVE]
        got_many = vintrel.evaluate_many(ROUNDING_SENSITIVE)
        after = fenv.fegetround()
    finally:
        fenv.fesetround(0)
    assert got == expected and got_many == expected_many == expected
    assert after == mode, "a call changed the caller's rounding mode"


@pytest.mark.skipif(not sys.platform.startswith("linux") or not __import__("platform").machine() == "x86_64",
                    reason="the constants are glibc's on x86-64")
def test_trapping_exceptions_raise_no_signal_and_the_flags_stay(fenv):
    expected = [vintrel.evaluate(*row) for row in ROUNDING_SENSITIVE]
    fenv.feclearexcept(0x3D)
    # Between these two calls nothing but the evaluations may run: a trap would end the
    # process with SIGFPE.
    fenv.feenableexcept(0x3D)
    got = [vintrel.evaluate(*row) for row in ROUNDING_SENSITIVE]
    flags = fenv.fetestexcept(0x3D)
    fenv.fedisableexcept(0x3D)
    assert got == expected
    assert flags == 0, "the evaluation left exception flags in the caller's state"
