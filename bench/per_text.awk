# The real-number reader's summary, from parse_real_bench's CSV (--benchmark_format=csv
# with --benchmark_report_aggregates_only=true): the median CPU time of each benchmark
# divided by the number of texts that benchmark itself read (its last column, "texts"),
# since the corpus benchmarks and the *_long ones read different numbers of texts. The
# three readers of the corpus come first, the other benchmarks after them in the order of
# the input (bench/run.sh sorts it, as the benchmarks run in a random order); then the
# ratios between the three.
#
#   awk -F, -f bench/per_text.awk results.csv
$1 ~ /_median"$/ {
  name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
  cpu[name] = $4; texts[name] = $NF; order[++n] = name
}
END {
  readers = split("parse_real strtod from_chars", corpus, " ")
  for (i = 1; i <= readers; ++i) { show(corpus[i]); first[corpus[i]] = 1 }
  for (i = 1; i <= n; ++i) if (!(order[i] in first)) show(order[i])
  printf "- parse_real / strtod: %.2f (goal below 1); parse_real / from_chars: %.2f (goal at most 1.5)\n",
         cpu["parse_real"] / cpu["strtod"], cpu["parse_real"] / cpu["from_chars"]
}
function show(name) { printf "- %s: %.1f ns per text (%d texts)\n", name, cpu[name] / texts[name], texts[name] }
