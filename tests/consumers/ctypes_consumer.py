#!/usr/bin/env python3
"""Loads libvintrel with ctypes, as a Python host would, and checks a few vectors.

    ctypes_consumer.py <path of libvintrel.so.1>
"""
import ctypes
import sys

ERROR_START = b"error=Invalid Data. Please refer to documentation provided with the plugin vintrel"

library = ctypes.CDLL(sys.argv[1])
library.vintrel_evaluate.argtypes = [ctypes.c_int, ctypes.POINTER(ctypes.c_char_p), ctypes.c_char_p,
                                     ctypes.c_size_t, ctypes.POINTER(ctypes.c_int)]
library.vintrel_evaluate.restype = ctypes.c_size_t
library.vintrel_version_string.restype = ctypes.c_char_p


def evaluate(*arguments):
    """The line (bytes) and the status for the arguments after the program's name."""
    argv = (ctypes.c_char_p * len(arguments))(*arguments)
    length = library.vintrel_evaluate(len(arguments), argv, None, 0, None)
    line = ctypes.create_string_buffer(length)
    status = ctypes.c_int(-1)
    library.vintrel_evaluate(len(arguments), argv, line, length, ctypes.byref(status))
    return line.raw, status.value


EXAMPLES = [
    ((b"gt", b"10", b"9.5", b"bigger", b"yes", b"no"), b"bigger=yes&copyright=Brellwin", 1),
    ((b"+", b"7", b"5"), b"result=12&copyright=Brellwin", 0),
    ((b"round", b"-2.5", b"n"), b"n=-2&copyright=Brellwin", 0),
    ((b"assign", "\u00e9t\u00e9 & co".encode(), b"v"), "v=\u00e9t\u00e9 & co&copyright=Brellwin".encode(), 0),
    ((b"contains", b"x" * 131071, b"x" * 131071), b"result=true&copyright=Brellwin", 1),
]

failed = 0
for arguments, want_line, want_status in EXAMPLES:
    line, status = evaluate(*arguments)
    if (line, status) != (want_line, want_status):
        print(f"ctypes consumer: {arguments[0]!r} gave [{status}] {line[:200]!r}")
        failed = 1
line, status = evaluate()
if not (line.startswith(ERROR_START) and status == 1):
    print(f"ctypes consumer: the empty vector gave [{status}] {line[:200]!r}")
    failed = 1
if failed == 0:
    print(f"ctypes consumer: {len(EXAMPLES) + 1} vectors agree"
          f" (library {library.vintrel_version_string().decode()})")
sys.exit(failed)
