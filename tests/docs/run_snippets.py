#!/usr/bin/python3
"""Runs the fenced code blocks of the README and of docs/*.md as a reader would, so that a
page whose commands stop working is a failing test.

    run_snippets.py [--list] [PAGE.md ...]

Without pages: README.md, then docs/*.md in name order. Each page's blocks are taken in
order and handled by the line before them (blank lines skipped; for a note, the first line
of the paragraph before the block, or a later line of it):

- `*Not run by CI:` REASON      the block is skipped and the reason printed;
- `<!-- file: NAME -->`         the block is written to NAME (relative to the checkout);
- a block tagged `sh`           is run with `bash -euo pipefail`;
- a block tagged `text`         is output shown to the reader and is not run;
  after `<!-- output -->` it must be exactly what the `sh` block before it printed on
  standard output, so that the output a page shows is checked too.

Any other block (another tag, or none) is an error: nothing on a page goes unrun without
saying so.

Where the commands run: every `sh` block runs in its own bash, in the root of the checkout
(the folder above tests/), as a reader who opened a terminal there would; a block that
changes folder does so only for itself. The README's Quick start comes first, so its
builds (build/release, build/dev) and its install under /usr/local are there for every
later block, and in CI the stages before this one have built the same presets, so that
its `cmake --workflow` commands are incremental.

What the blocks leave behind: after each page, every path that `git status --porcelain
--ignored` lists and did not list before the page is removed (files such as app.c or
records.tsv, a.out, node_modules folders), except build/, where the builds stay for the
next page and the next run. A page therefore starts from the checkout alone and may not
rely on another page's files. (So a file made in the checkout by hand while a page runs
is removed with them: do not edit new files there meanwhile.) A block that modifies a tracked file is an error, and so is
a file block whose NAME exists before the page writes it.

`apt-get install` lines are written as a reader types them; here APT is configured (through
APT_CONFIG, whose file keeps any settings already given that way) to answer yes, to wait for
another apt or dpkg to finish instead of failing, and, as the CI stages do, to leave out
recommended packages. PATH is the one a root shell has on a
fresh Debian machine, so that the programs the pages install are the ones that run (not a
pyenv or nvm placed first on a developer's PATH). Output of each command goes to this
script's output as it runs; the first failing block ends the run with status 1.

`--list` prints what would be done with each block, and runs nothing.
"""
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})\s*([^`\s]*)[^`]*$")
FILE_MARKER = re.compile(r"^\s*<!--\s*file:\s*(\S+)\s*-->\s*$")
OUTPUT_MARKER = re.compile(r"^\s*<!--\s*output\s*-->\s*$")
NOTE = "*Not run by CI:"
KEPT = ("build/",)
DEBIAN_ROOT_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


class Block:
    def __init__(self, page, line, tag, text, before):
        self.page, self.line, self.tag, self.text = page, line, tag, text
        self.file = None
        self.note = None
        self.output = bool(before) and tag == "text" and bool(OUTPUT_MARKER.match(before[-1]))
        marker = FILE_MARKER.match(before[-1]) if before else None
        if marker:
            self.file = marker.group(1)
        else:
            starts = [i for i, line in enumerate(before) if line.lstrip().startswith(NOTE)]
            if starts:
                note = " ".join(part.strip() for part in before[starts[-1]:])
                self.note = note[len(NOTE):].strip().rstrip("*").strip()

    def where(self):
        return f"{self.page}:{self.line}"

    def action(self):
        """What is done with the block: (kind, detail); kind "error" for one nothing covers."""
        if self.note is not None:
            return "skip", self.note
        if self.file:
            return "file", self.file
        if self.tag == "sh":
            return "run", ""
        if self.tag == "text":
            return "text", ""
        what = f"a block tagged '{self.tag}'" if self.tag else "a block without a tag"
        return "error", (f"{what} is neither run nor written to a file: tag it sh or text, put "
                         f"'<!-- file: NAME -->' or a '{NOTE} <reason>' line before it")


def paragraph_before(lines, index):
    """The lines of the paragraph that ends right above lines[index], blank lines between
    skipped; [] when the block follows another block or the start of the page."""
    end = index
    while end > 0 and not lines[end - 1].strip():
        end -= 1
    start = end
    while start > 0 and lines[start - 1].strip() and not FENCE.match(lines[start - 1]):
        start -= 1
    return lines[start:end]


def read_blocks(page):
    """The page's fenced blocks, in order."""
    lines = (ROOT / page).read_text(encoding="utf-8").split("\n")
    blocks = []
    index = 0
    while index < len(lines):
        opening = FENCE.match(lines[index])
        if not opening:
            index += 1
            continue
        indent, fence, tag = len(opening.group(1)), opening.group(2), opening.group(3)
        body = []
        end = index + 1
        while end < len(lines) and not re.match(rf"^ {{0,3}}{fence[0]}{{{len(fence)},}}\s*$", lines[end]):
            line = lines[end]
            body.append(line[min(indent, len(line) - len(line.lstrip(" "))):])
            end += 1
        if end == len(lines):
            raise SystemExit(f"{page}:{index + 1}: the block opened here is never closed")
        blocks.append(Block(page, index + 1, tag, "\n".join(body) + "\n", paragraph_before(lines, index)))
        index = end + 1
    return blocks


def git_paths():
    """Status letters by path, untracked and ignored paths included."""
    out = subprocess.run(["git", "status", "--porcelain", "--ignored", "-z"], cwd=ROOT, check=True,
                         stdout=subprocess.PIPE).stdout.decode()
    return {entry[3:]: entry[:2] for entry in out.split("\0") if entry}


def apt_config(folder):
    """An APT configuration file that answers yes, waits for dpkg's lock and leaves out
    recommended packages, after whatever the caller's APT_CONFIG already sets."""
    path = Path(folder) / "apt.conf"
    text = ""
    if os.environ.get("APT_CONFIG") and Path(os.environ["APT_CONFIG"]).is_file():
        text = Path(os.environ["APT_CONFIG"]).read_text()
    text += '\nAPT::Get::Assume-Yes "true";\nAPT::Install-Recommends "false";\nquiet "1";\nDPkg::Lock::Timeout "1200";\n'
    path.write_text(text)
    return str(path)


def clean_up(page, before):
    """Removes what the page's blocks left in the checkout; False if a tracked file changed."""
    sound = True
    for path, status in sorted(git_paths().items()):
        if before.get(path) == status:
            continue
        if status in ("??", "!!"):
            if not path.startswith(KEPT):
                print(f"   {page}: removing {path}", flush=True)
                subprocess.run(["rm", "-rf", "--", path], cwd=ROOT, check=True)
        else:
            print(f"!! {page}: a block changed the tracked file {path} ({status.strip()})", flush=True)
            sound = False
    return sound


def run_page(page, environment, listing, counts):
    blocks = read_blocks(page)
    for block in blocks:
        counts[block.action()[0]] = counts.get(block.action()[0], 0) + 1
    errors = [b for b in blocks if b.action()[0] == "error"]
    for block in errors:
        print(f"!! {block.where()}: {block.action()[1]}", flush=True)
    if errors:
        return False
    before = git_paths()
    written = set()
    printed = None  # what the last sh block wrote on standard output, kept for an output block
    sound = True
    try:
        for number, block in enumerate(blocks):
            kind, detail = block.action()
            if kind == "skip":
                print(f"-- {block.where()} ({block.tag or 'no tag'}) not run: {detail}", flush=True)
            elif kind == "text" and block.output:
                print(f"== {block.where()} text: the output of the block before it", flush=True)
                if listing:
                    continue
                if printed is None:
                    print(f"!! {block.where()}: no sh block right before this output block", flush=True)
                    return False
                if printed != block.text:
                    print(f"!! {block.where()}: the block before it printed instead:\n{printed}", flush=True)
                    return False
            elif kind == "text":
                print(f"-- {block.where()} text: shown output, not run", flush=True)
            elif kind == "file":
                print(f"== {block.where()} ({block.tag or 'no tag'}) written to {detail}", flush=True)
                if listing:
                    continue
                target = ROOT / detail
                if ROOT not in target.resolve().parents or (target.exists() and detail not in written):
                    print(f"!! {block.where()}: {detail} is outside the checkout or already there", flush=True)
                    return False
                target.parent.mkdir(parents=True, exist_ok=True)
                target.write_text(block.text, encoding="utf-8")
                written.add(detail)
            else:
                print(f"== {block.where()} sh: running", flush=True)
                for line in block.text.rstrip("\n").split("\n"):
                    print(f"   $ {line}", flush=True)
                if listing:
                    continue
                # Standard output is kept only where the next block shows it; otherwise it
                # goes straight through, as it comes.
                shown = number + 1 < len(blocks) and blocks[number + 1].output
                started = time.monotonic()
                done = subprocess.run(["bash", "-euo", "pipefail", "-c", block.text], cwd=ROOT, env=environment,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE if shown else None,
                                      check=False)
                print(f"== {block.where()} sh: {time.monotonic() - started:.0f} s", flush=True)
                printed = None
                if shown:
                    printed = done.stdout.decode("utf-8", "replace")
                    sys.stdout.write(printed)
                    sys.stdout.flush()
                if done.returncode != 0:
                    print(f"!! {block.where()}: the block failed with status {done.returncode}", flush=True)
                    return False
            if kind != "run":
                printed = None
    finally:
        if not listing:
            sound = clean_up(page, before)
    return sound


def main(arguments):
    listing = "--list" in arguments
    pages = [a for a in arguments if a != "--list"]
    if not pages:
        pages = ["README.md"] + sorted(str(p.relative_to(ROOT)) for p in (ROOT / "docs").glob("*.md"))
    with tempfile.TemporaryDirectory() as scratch:
        environment = dict(os.environ, APT_CONFIG=apt_config(scratch), DEBIAN_FRONTEND="noninteractive",
                           PATH=DEBIAN_ROOT_PATH)
        counts = {}
        for page in pages:
            print(f"==== {page}", flush=True)
            if not run_page(page, environment, listing, counts):
                return 1
    print(f"snippets: {len(pages)} pages; blocks {'to run' if listing else 'run'}: {counts.get('run', 0)}, "
          f"written to files: {counts.get('file', 0)}, output shown: {counts.get('text', 0)}, "
          f"not run, with the reason: {counts.get('skip', 0)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
