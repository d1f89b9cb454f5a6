#!/usr/bin/env bash
# Runs vintrel-batch.exe under Wine and compares the exact bytes it writes and its exit
# status with the expected ones: records with CR LF and LF line breaks, escapes, a
# malformed line and a last line without LF; the options; a usage error.
#
#   batch.sh <vintrel-batch.exe> <web address named in the error line> <version>
#
# Environment: VINTREL_WINE (default wine), WINEPREFIX (see wine_session.sh). Standard streams go to and come from files,
# never pipes, which Wine's helper processes would inherit and hold open.
set -uo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: $0 <vintrel-batch.exe> <documentation address> <version>" >&2
  exit 2
fi
exe=$(realpath "$1")
error_line="error=Invalid Data. Please refer to documentation provided with the plugin vintrel (which can be downloaded from $2)."
version=$3
source "$(dirname "$0")/wine_session.sh"
mkdir -p "$WINEPREFIX"
# The first start of Wine sets the prefix up and says so on standard error: done here.
"$wine" wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }

failed=0
# check <label> <expected status> <arguments...>: runs with $work/in as standard input and
# compares standard output with $work/want_out and standard error with $work/want_err.
check() {
  local label=$1 want_status=$2
  shift 2
  "$wine" "$exe" "$@" <"$work/in" >"$work/out" 2>"$work/err"
  local status=$?
  if [[ $status -eq $want_status ]] && cmp -s "$work/out" "$work/want_out" && cmp -s "$work/err" "$work/want_err"; then
    echo "ok: $label"
    return
  fi
  failed=1
  echo "FAIL: $label (status $status, expected $want_status)"
  echo "  output:   $(cat -A "$work/out" | head -c 600)"
  echo "  expected: $(cat -A "$work/want_out" | head -c 600)"
  echo "  errors:   $(cat -A "$work/err" | head -c 600)"
}

printf 'gt\t10\t9.5\tbigger\tyes\tno\r\n+\t7\t5\n\nbad\\q\r\nassign\ta\\tb\\\\c\\r\\nd\tv\r\nround\t2.5' >"$work/in"
printf '1\tbigger=yes&copyright=Brellwin\n0\tresult=12&copyright=Brellwin\n1\t%s\n2\t\n0\tv=a\\tb\\\\c\\r\\nd&copyright=Brellwin\n0\tresult=3&copyright=Brellwin\n' \
  "$error_line" >"$work/want_out"
printf 'vintrel-batch: line 4, byte 4: unknown escape \\q\n' >"$work/want_err"
check "records with CR LF and LF, a malformed line, a last line without LF" 2

printf '+\t7\t5\n' >"$work/in"
printf '0\tresult=12&copyright=Brellwin\n' >"$work/want_out"
: >"$work/want_err"
check "one record" 0

: >"$work/in"
: >"$work/want_out"
check "no input, no output" 0

printf 'vintrel-batch %s\n' "$version" >"$work/want_out"
check "--version" 0 --version

: >"$work/want_out"
printf "vintrel-batch: unexpected argument '+'; it reads records from standard input (see --help)\n" >"$work/want_err"
check "arguments are a usage error" 2 + 7 5

exit $failed
