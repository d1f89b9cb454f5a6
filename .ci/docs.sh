#!/usr/bin/env bash
# The documentation as a reader follows it: every fenced block of README.md and docs/*.md
# is run, written to its file, shown as output or skipped with its stated reason, each
# page in one shell as in one terminal (tests/docs/run_snippets.py says how). Runs in the
# checkout last, after the stages that built the dev (readme_test), wasm (js) and fuzz
# (unbreakable) presets, so that those cmake --workflow commands are incremental and the
# apt-get lines find most packages installed; the release and package presets are built
# here. Expects .ci/run to have run apt-get update.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== docs: the snippet runner on its own small pages"
/usr/bin/python3 tests/docs/run_snippets_test.py
echo "== docs: README.md and docs/*.md"
# The Quick start installs under /usr/local; removed afterwards, so that a later run's
# stages on this machine find only what they install themselves.
uninstall() {
  if [[ -f build/release/install_manifest.txt ]]; then
    xargs -d '\n' rm -f <build/release/install_manifest.txt
    ldconfig
  fi
}
trap uninstall EXIT
/usr/bin/python3 tests/docs/run_snippets.py
