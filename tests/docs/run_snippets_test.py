#!/usr/bin/python3
"""Checks tests/docs/run_snippets.py on small pages, each showing one rule: every kind of
block handled and the files it made removed (build/ kept), one shell per page (a folder
changed and a variable exported in one block are there in the next, a file block is saved
in the shell's folder, and an EXIT trap runs when the page ends, not the block), and the
faults it must report (a block nothing covers, output that differs from the page's, a
failing block with the line that failed, a page that forgets the `cd` of an earlier
block, a file block whose folder nothing made, a block that leaves the shell, a file
block that would overwrite the checkout's own file), and, run as root, a page's `sudo`
running its command and passing its failure on.

    run_snippets_test.py
"""
import os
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
    ("failing.md", 1, ["failing.md:1: the block failed with status 1, at tests/docs/fixtures/failing.md:3: false",
                       "removing snippets-fixture-before-failure.txt"],
     ["failing.md:6 sh"]),
    ("folder_carried.md", 0,
     ["written to deeper/greeting.txt (in the checkout: snippets-fixture/deeper/greeting.txt)",
      "folder_carried.md:20 sh: running in snippets-fixture/deeper", "removing snippets-fixture/"], []),
    ("cd_carried_over.md", 1,
     ["cd_carried_over.md:7: the block failed with status 1, at tests/docs/fixtures/cd_carried_over.md:8: touch",
      "removing snippets-fixture/"], []),
    ("missing_folder.md", 1,
     ["snippets-fixture/never.txt cannot be saved in", "the folder snippets-fixture does not exist"], []),
    ("exit.md", 1, ["exit.md:1: the block ended the shell (status 0)", "removing snippets-fixture-scratch.txt"],
     ["exit.md:6 sh"]),
    ("existing_file.md", 1, ["README.md is outside the checkout or already there"], []),
    ("sudo.md", 0, ["removing snippets-fixture-scratch.txt"], ["sudo hid failure 42", "command not found"]),
]
AS_ROOT_ONLY = {"sudo.md"}  # another user's sudo would ask for a password


def main():
    failures = 0
    readme = (ROOT / "README.md").read_bytes()
    for page, status, present, absent in CASES:
        if page in AS_ROOT_ONLY and os.geteuid() != 0:
            print(f"skip {page}: not root")
            continue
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
        if page == "folder_carried.md":
            trapped = ROOT / "build" / "snippets-fixture-trapped.txt"
            if not trapped.exists():
                faults.append("the page's EXIT trap did not run when the page ended")
            trapped.unlink(missing_ok=True)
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
