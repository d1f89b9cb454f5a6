"""vintrel's evaluation in process.

evaluate(*args) gives the Result that the vintrel executable gives for the same
arguments: the line it would print (line, line_bytes) and the status it would exit with
(status), byte for byte, without starting a process. evaluate_many(rows) evaluates many
argument vectors with the GIL released, chunk by chunk.

    >>> import vintrel
    >>> vintrel.evaluate("gt", "10", "9.5", "bigger", "yes", "no")
    vintrel.Result(line='bigger=yes&copyright=Brellwin', status=1)
"""
from vintrel._vintrel import Result, __version__, evaluate, evaluate_many

__all__ = ["Result", "__version__", "evaluate", "evaluate_many"]
