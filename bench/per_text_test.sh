#!/usr/bin/env bash
# Checks bench/per_text.awk on a small CSV in parse_real_bench's form: each benchmark's
# time is divided by the texts that benchmark read, whichever row comes last (here a
# 1,000-text row after the 21,232-text ones), the mean and other aggregates are ignored,
# and the three corpus readers are listed first whatever the input order.
set -euo pipefail
cd "$(dirname "$0")/.."

csv='name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,error_occurred,error_message,"texts"
"parse_real_long/20_median",5,30000,25000,ns,1,1,,,,1000
"strtod_median",5,900000,849280,ns,1,1,,,,21232
"parse_real_mean",5,1,999999,ns,1,1,,,,21232
"parse_real_median",5,300000,212320,ns,1,1,,,,21232
"from_chars_median",5,300000,233552,ns,1,1,,,,21232
"from_chars_long/20_median",5,40000,30000,ns,1,1,,,,1000'

expected='- parse_real: 10.0 ns per text (21232 texts)
- strtod: 40.0 ns per text (21232 texts)
- from_chars: 11.0 ns per text (21232 texts)
- parse_real_long/20: 25.0 ns per text (1000 texts)
- from_chars_long/20: 30.0 ns per text (1000 texts)
- parse_real / strtod: 0.25 (goal below 1); parse_real / from_chars: 0.91 (goal at most 1.5)'

actual=$(awk -F, -f bench/per_text.awk <<<"$csv")
if [[ $actual != "$expected" ]]; then
  echo "bench/per_text.awk printed:" >&2
  echo "$actual" >&2
  echo "instead of:" >&2
  echo "$expected" >&2
  exit 1
fi
echo "bench/per_text.awk: each row divided by its own count"
