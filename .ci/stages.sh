# shellcheck shell=bash
# Stage helpers for .ci/run (sourced). A stage is a command, by default bash .ci/<name>.sh;
# each prints its wall time when it ends, and stages_summary prints them all and the total.

stages_start=$SECONDS
stages_done=()

# stage_finished <name> <seconds> <status>: records a stage; a failed one ends the run,
# after the summary of what ran.
stage_finished() {
  stages_done+=("$(printf '%-14s %5d s%s' "$1" "$2" "$([[ $3 -eq 0 ]] || echo "  FAILED ($3)")")")
  if [[ $3 -ne 0 ]]; then
    echo "==== $1: FAILED with status $3 after $2 s"
    stages_summary
    exit "$3"
  fi
  echo "==== $1: $2 s"
}

# stage_command <name> <command>...: runs one stage's command.
stage_command() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "==== $name"
  # Started as a job and waited for: a shell function called as `f || ...` would run with
  # errexit off, so that a failing command inside it would not end it.
  "$@" &
  wait $! || status=$?
  stage_finished "$name" $((SECONDS - start)) "$status"
}

# stage <name>: the stage .ci/<name>.sh, or the shell function <name> where .ci/run has one.
stage() {
  if declare -F "$1" >/dev/null; then
    stage_command "$1" "$1"
  else
    stage_command "$1" bash ".ci/$1.sh"
  fi
}

# together <name>...: the stages .ci/<name>.sh side by side, for stages that spend much of
# their time on one core or none (configuring, lintian, dpkg, Wine, downloads). Each builds
# with one job, so the two cores stay busy without being overloaded. The output of each
# is shown whole when it ends, so it is not interleaved.
together() {
  local logs name pid status start=$SECONDS
  local -A names=()
  logs=$(mktemp -d)
  echo "==== $* (side by side; each one's output follows when it ends)"
  for name in "$@"; do
    (
      started=$SECONDS
      code=0
      CMAKE_BUILD_PARALLEL_LEVEL=1 bash ".ci/$name.sh" >"$logs/$name.log" 2>&1 || code=$?
      echo "$code $((SECONDS - started))" >"$logs/$name.result"
      exit "$code"
    ) &
    names[$!]=$name
  done
  local failed=()
  while ((${#names[@]})); do
    status=0
    wait -n -p pid "${!names[@]}" || status=$?
    name=${names[$pid]}
    unset "names[$pid]"
    echo "==== $name (side by side)"
    cat "$logs/$name.log"
    local seconds
    read -r status seconds <"$logs/$name.result"
    if [[ $status -ne 0 ]]; then
      failed+=("$name")
      stages_done+=("$(printf '%-14s %5d s  side by side, FAILED (%d)' "$name" "$seconds" "$status")")
      echo "==== $name: FAILED with status $status after $seconds s"
    else
      stages_done+=("$(printf '%-14s %5d s  side by side' "$name" "$seconds")")
      echo "==== $name: $seconds s"
    fi
  done
  rm -rf "$logs"
  echo "==== $* side by side: $((SECONDS - start)) s"
  if ((${#failed[@]})); then
    stages_summary
    exit 1
  fi
}

stages_summary() {
  echo "==== stage times (wall)"
  printf '%s\n' "${stages_done[@]}"
  echo "total: $((SECONDS - stages_start)) s"
}
