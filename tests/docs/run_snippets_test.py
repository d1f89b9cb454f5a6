#!/usr/bin/python3
"""Checks tests/docs/run_snippets.py on small pages, each showing one rule: every kind of
block handled and the files it made removed (build/ kept), and the faults it must report
(a block nothing covers, output that differs from the page's, a failing block, a file
block that would overwrite the checkout's own file).

    run_snippets_test.py
"""
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
RUNNER = ROOT / "tests" / "docs" / "run_snippets.py"
FIXTURES = "tests/docs/fixtures"

# (page, status, texts the output must hold, texts it must not hold)
CASES = [
    ("good.md", 0,
     ["good.md:3 text: shown output, not run", "written to snippets-fixture/greeting.txt",
      "not run: a note that spans two lines of its paragraph.", "removing snippets-fixture-scratch.txt",
      "removing snippets-fixture/"],
     ["must never run", "removing build/"]),
    ("untagged.md", 1, ["untagged.md:1: a block without a tag is neither run nor written"], ["this block says"]),
    ("wrong_output.md", 1, ["the block before it printed instead:\nwhat the command prints"], []),
    ("failing.md", 1, ["failing.md:1: the block failed with status 1", "removing snippets-fixture-before-failure.txt"],
     ["failing.md:6 sh"]),
    ("existing_file.md", 1, ["README.md is outside the checkout or already there"], []),
]


def main():
    failures = 0
    readme = (ROOT / "README.md").read_bytes()
    for page, status, present, absent in CASES:
        done = subprocess.run([sys.executable, str(RUNNER), f"{FIXTURES}/{page}"], cwd=ROOT,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
        out = done.stdout.decode()
        faults = [f"status {done.returncode}, not {status}"] if done.returncode != status else []
        faults += [f"missing: {text!r}" for text in present if text not in out]
        faults += [f"unexpected: {text!r}" for text in absent if text in out]
        left = [p for p in ("snippets-fixture", "snippets-fixture-scratch.txt", "snippets-fixture-before-failure.txt",
                            "snippets-fixture-never.txt") if (ROOT / p).exists()]
        faults += [f"left behind: {path}" for path in left]
        if page == "good.md":
            kept = ROOT / "build" / "snippets-fixture-kept.txt"
            if not kept.exists():
                faults.append("removed a file under build/")
            kept.unlink(missing_ok=True)
        if (ROOT / "README.md").read_bytes() != readme:
            faults.append("README.md was changed")
        if faults:
            failures += 1
            print(f"FAIL {page}: " + "; ".join(faults) + "\n" + out)
        else:
            print(f"ok   {page}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
