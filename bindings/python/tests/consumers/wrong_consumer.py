"""Misuses that the package's types must make mypy --strict reject, one per line."""
import vintrel

vintrel.evaluate("+", 7, "5")
vintrel.evaluate_many("gt 1 2").append(3)
text: bytes = vintrel.evaluate("+", "7", "5").line
vintrel.evaluate("+").status = 0
