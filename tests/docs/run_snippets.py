#!/usr/bin/python3
"""Runs the fenced code blocks of the README and of docs/*.md as a reader would, so that a
page whose commands stop working is a failing test.

    run_snippets.py [--list] [PAGE.md ...]

Without pages: README.md, then docs/*.md in name order. Each page's blocks are taken in
order and handled by the line before them (blank lines skipped; for a note, the first line
of the paragraph before the block, or a later line of it):

- `*Not run by CI:` REASON      the block is skipped and the reason printed;
- `<!-- file: NAME -->`         the block is written to NAME, relative to the folder the
                                page's shell is in at that point, as a reader saving the file
                                from that terminal would; its folder must exist already;
- a block tagged `sh`           is run in the page's shell (below);
- a block tagged `text`         is output shown to the reader and is not run;
  after `<!-- output -->` it must be exactly what the `sh` block before it printed on
  standard output, so that the output a page shows is checked too.

Any other block (another tag, or none) is an error: nothing on a page goes unrun without
saying so.

Where the commands run: a page is followed in one terminal, as a reader does. One bash
(`-euo pipefail`) is started per page, in the root of the checkout (the folder above
tests/), and runs the page's `sh` blocks in order, each sourced into it: a `cd` in one
block leaves the next block in that folder, and so do variables it sets or exports, a
`trap` (an EXIT trap runs when the page ends) and programs it starts in the background.
The README's Quick start comes first, so its builds (build/release, build/dev) and its
install under /usr/local are there for every later page, and in CI the stages before this
one have built the same presets, so that its `cmake --workflow` commands are incremental.

What the blocks leave behind: after each page, every path that `git status --porcelain
--ignored` lists and did not list before the page is removed (files such as app.c or
records.tsv, a.out, node_modules folders), except build/, where the builds stay for the
next page and the next run. A page therefore starts from the checkout alone and may not
rely on another page's files. (So a file made in the checkout by hand while a page runs
is removed with them: do not edit new files there meanwhile.) A block that modifies a tracked
file is an error, and so is a file block whose NAME exists before the page writes it, lies
outside the checkout, or names a folder that nothing on the page has made.

`apt-get install` lines are written as a reader types them; here APT is configured (through
APT_CONFIG, whose file keeps any settings already given that way) to answer yes, to wait for
another apt or dpkg to finish instead of failing, and, as the CI stages do, to leave out
recommended packages. PATH is the one a root shell has on a
fresh Debian machine, so that the programs the pages install are the ones that run (not a
pyenv or nvm placed first on a developer's PATH). Output of each command goes to this
script's output as it runs; the first failing block ends the run with status 1, reported
with the page, the block's line and the line of the command that failed.

Where a command needs root, a page writes `sudo` before it, as a reader who is not root
types it. Run as root, the runner's shell has a `sudo` function that runs a command given
without options as it is, in the page's shell and its environment: root needs no sudo, and
a fresh Debian machine has none. `sudo` with options is left to the real one.

`--list` prints what would be done with each block, and runs nothing.
"""
import os
import re
import select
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
SUDO_AS_ROOT = 'sudo() { case "${1-}" in -*) command sudo "$@" ;; *) "$@" ;; esac; }\n'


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


class Shell:
    """One bash for one page, as a reader's terminal: each block is written to a file of its
    own under SCRATCH and sourced, so that what it changes (folder, variables, traps) stays
    for the next block. The shell reads its commands from a pipe; the block gets /dev/null
    as its input. After a block, the shell reports its folder on a pipe of the runner's own,
    which the block does not see (so a program left in the background cannot hold it open);
    under `set -e` a failing command ends the shell, and an ERR trap has left the line of
    that command in a file first."""

    def __init__(self, page, environment, scratch):
        self.page, self.scratch = page, Path(scratch)
        self.failed_line = self.scratch / "failed-line"
        self.failed_line.unlink(missing_ok=True)
        self.replies, writer = os.pipe()
        self.process = subprocess.Popen(["bash", "--noprofile", "--norc", "-euo", "pipefail", "-s"], cwd=ROOT,
                                        env=environment, stdin=subprocess.PIPE, pass_fds=(writer,))
        os.close(writer)
        self.writer = writer  # the number the shell knows it by
        self.folder = ROOT
        self.send(f"trap \"printf %s \\\"\\$LINENO\\\" >{quoted(self.failed_line)}\" ERR\n")
        if os.geteuid() == 0:
            self.send(SUDO_AS_ROOT)

    def send(self, text):
        self.process.stdin.write(text.encode())
        self.process.stdin.flush()

    def run(self, block, output):
        """Runs the block; returns None when the shell is still there after it, else (status,
        the block's line of the failed command or None). Standard output goes to the file
        OUTPUT when one is given, else straight through."""
        script = self.scratch / f"{self.page.replace('/', '_')}-{block.line}.sh"
        script.write_text(block.text, encoding="utf-8")
        fd = self.writer
        into = f" >{quoted(output)}" if output else ""
        self.failed_line.unlink(missing_ok=True)  # an ERR trap of a command that `set +e` let pass
        try:
            self.send(f"source -- {quoted(script)} </dev/null{into} {fd}>&-; printf '%s\\0' \"$PWD\" >&{fd}\n")
        except BrokenPipeError:
            pass  # the shell has ended already; its status says how
        reply = b""
        while not reply.endswith(b"\0"):
            ready, _, _ = select.select([self.replies], [], [], 1.0)
            if ready:
                chunk = os.read(self.replies, 4096)
                if not chunk:
                    break  # the shell has ended
                reply += chunk
            elif self.process.poll() is not None:
                break
        if reply.endswith(b"\0"):
            self.folder = Path(reply[:-1].decode("utf-8", "surrogateescape"))
            return None
        status = self.process.wait()
        line = self.failed_line.read_text() if self.failed_line.exists() else ""
        return status, int(line) if line.isdigit() else None

    def close(self):
        """Ends the shell as closing the terminal would (its EXIT trap runs)."""
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
            except BrokenPipeError:
                pass
            try:
                self.process.wait(timeout=600)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        os.close(self.replies)


def quoted(path):
    return "'" + str(path).replace("'", "'\\''") + "'"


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


def folders():
    """Every folder of the checkout but .git and the kept ones: git lists no empty folder,
    and a page's `mkdir` that nothing filled would otherwise make its next run fail."""
    found = set()
    for top, names, _ in os.walk(ROOT):
        relative = os.path.relpath(top, ROOT)
        if relative == ".":
            names[:] = [n for n in names if n != ".git" and f"{n}/" not in KEPT]
        else:
            found.add(relative + "/")
    return found


def clean_up(page, before):
    """Removes what the page's blocks left in the checkout (BEFORE: the git status and the
    folders from before the page); False if a tracked file changed."""
    before, before_folders = before
    sound = True
    new = folders() - before_folders
    # A new folder holds only new files: all of it goes, from its top.
    for path in sorted(p for p in new if not any(p != q and p.startswith(q) for q in new)):
        print(f"   {page}: removing {path}", flush=True)
        subprocess.run(["rm", "-rf", "--", path], cwd=ROOT, check=True)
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


def run_page(page, environment, listing, counts, scratch):
    blocks = read_blocks(page)
    for block in blocks:
        counts[block.action()[0]] = counts.get(block.action()[0], 0) + 1
    errors = [b for b in blocks if b.action()[0] == "error"]
    for block in errors:
        print(f"!! {block.where()}: {block.action()[1]}", flush=True)
    if errors:
        return False
    if listing:
        for block in blocks:
            kind, detail = block.action()
            if kind == "skip":
                print(f"-- {block.where()} ({block.tag or 'no tag'}) not run: {detail}", flush=True)
            elif kind == "text":
                what = "the output of the block before it" if block.output else "shown output, not run"
                print(f"{'==' if block.output else '--'} {block.where()} text: {what}", flush=True)
            elif kind == "file":
                print(f"== {block.where()} ({block.tag or 'no tag'}) written to {detail}", flush=True)
            else:
                print(f"== {block.where()} sh: to run", flush=True)
                for line in block.text.rstrip("\n").split("\n"):
                    print(f"   $ {line}", flush=True)
        return True
    before = git_paths(), folders()
    shell = Shell(page, environment, scratch)
    try:
        followed = follow(blocks, shell)
    finally:
        shell.close()
        cleaned = clean_up(page, before)
    return followed and cleaned


def follow(blocks, shell):
    """Takes the page's blocks in order through its shell; False at the first fault."""
    written = set()
    printed = None  # what the last sh block wrote on standard output, kept for an output block
    for number, block in enumerate(blocks):
        kind, detail = block.action()
        if kind == "skip":
            print(f"-- {block.where()} ({block.tag or 'no tag'}) not run: {detail}", flush=True)
        elif kind == "text" and block.output:
            print(f"== {block.where()} text: the output of the block before it", flush=True)
            if printed is None:
                print(f"!! {block.where()}: no sh block right before this output block", flush=True)
                return False
            if printed != block.text:
                print(f"!! {block.where()}: the block before it printed instead:\n{printed}", flush=True)
                return False
        elif kind == "text":
            print(f"-- {block.where()} text: shown output, not run", flush=True)
        elif kind == "file":
            target = shell.folder / detail
            place = os.path.relpath(target, ROOT)
            print(f"== {block.where()} ({block.tag or 'no tag'}) written to {detail} (in the checkout: {place})",
                  flush=True)
            resolved = target.resolve()
            if ROOT not in resolved.parents or (resolved.exists() and resolved not in written):
                print(f"!! {block.where()}: {detail} is outside the checkout or already there ({target})", flush=True)
                return False
            if not resolved.parent.is_dir():
                print(f"!! {block.where()}: {detail} cannot be saved in {shell.folder}: the folder "
                      f"{os.path.relpath(target.parent, ROOT)} does not exist, and nothing on the page "
                      f"before this block makes it", flush=True)
                return False
            resolved.write_text(block.text, encoding="utf-8")
            written.add(resolved)
        else:
            print(f"== {block.where()} sh: running in {os.path.relpath(shell.folder, ROOT)}", flush=True)
            for line in block.text.rstrip("\n").split("\n"):
                print(f"   $ {line}", flush=True)
            # Standard output is kept only where the next block shows it; otherwise it goes
            # straight through, as it comes.
            shown = shell.scratch / "shown" if number + 1 < len(blocks) and blocks[number + 1].output else None
            started = time.monotonic()
            ended = shell.run(block, shown)
            print(f"== {block.where()} sh: {time.monotonic() - started:.0f} s", flush=True)
            printed = None
            if shown:
                printed = shown.read_bytes().decode("utf-8", "replace") if shown.exists() else ""
                sys.stdout.write(printed)
                sys.stdout.flush()
            if ended:
                status, line = ended
                if status == 0:
                    print(f"!! {block.where()}: the block ended the shell (status 0), so the page's later "
                          f"blocks would have no terminal to run in", flush=True)
                    return False
                at = ""
                if line is not None and line <= block.text.count("\n"):
                    at = f", at {block.page}:{block.line + line}: {block.text.split(chr(10))[line - 1].strip()}"
                print(f"!! {block.where()}: the block failed with status {status}{at}", flush=True)
                return False
        if kind != "run":
            printed = None
    return True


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
            if not run_page(page, environment, listing, counts, scratch):
                return 1
    print(f"snippets: {len(pages)} pages; blocks {'to run' if listing else 'run'}: {counts.get('run', 0)}, "
          f"written to files: {counts.get('file', 0)}, output shown: {counts.get('text', 0)}, "
          f"not run, with the reason: {counts.get('skip', 0)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
