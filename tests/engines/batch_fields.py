"""The escapes of vintrel-batch's fields, as bytes: TAB, LF, CR and backslash are written
\\t, \\n, \\r and \\\\; every other byte stands for itself. For the scripts that write
records for vintrel-batch or read its answers (tests/cluster, bench/faces.sh)."""


def escape(field: bytes) -> bytes:
    return field.replace(b"\\", b"\\\\").replace(b"\t", b"\\t").replace(b"\n", b"\\n").replace(b"\r", b"\\r")


def unescape(field: bytes) -> bytes:
    """The field's bytes from its escaped form. A backslash pair is split on first, so that
    the \\t, \\n and \\r left are escapes and never the tail of an escaped backslash."""
    return b"\\".join(part.replace(b"\\t", b"\t").replace(b"\\n", b"\n").replace(b"\\r", b"\r")
                      for part in field.split(b"\\\\"))
