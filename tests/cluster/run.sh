#!/usr/bin/env bash
# vintrel-batch and the Python package on test hosts, as root: three network namespaces on
# a bridge of this script's own, each with loopback up, its own address, no route past the
# bridge and its own sshd (host and client keys made for the run in a temporary folder).
# The hosts share the file system, as a cluster's shared file system would.
#
#   GNU parallel over ssh splits a million records (with the bytes that other line readers
#   split at or fail to decode, and 64 KiB fields) over the hosts: all up, one host's sshd
#   unreachable at the start (--filter-hosts), one host killed mid-run (--retries).
#   Dask: a scheduler on host1, a worker on host2 and one on host3, a client here running
#   the Dask examples of docs/batch.md and docs/python.md, then host3 killed while it
#   holds a partition.
#
# Every answer file is compared byte for byte with one local vintrel-batch over the same
# records. One row per engine and situation, then the line
#   cluster: H hosts; parallel-ssh ok; dask ok; records R; lost 0; duplicated 0
# and status 0 only when every row is ok. Everything made is removed on success, failure
# and interruption: namespaces, bridge, processes, keys, files.
#
#   run.sh    VINTREL_BATCH (default build/ci/vintrel-batch), VINTREL_LIBRARY_BUILD (a
#             build folder with vintrel_static built; default build/ci), CLUSTER_RECORDS
#             (default 1000000), CLUSTER_DASK_RECORDS (default 200000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
batch=${VINTREL_BATCH:-$root/build/ci/vintrel-batch}
library_build=${VINTREL_LIBRARY_BUILD:-$root/build/ci}
record_count=${CLUSTER_RECORDS:-1000000}
dask_record_count=${CLUSTER_DASK_RECORDS:-200000}
python=/usr/bin/python3
hosts=(host1 host2 host3)
tag=vtc$$ # names of namespaces and links: unique per run, at most 15 bytes with a suffix

if [[ $(id -u) -ne 0 ]]; then
  echo "cluster: needs root (network namespaces, a bridge, sshd)" >&2
  exit 2
fi
for program in "$batch" /usr/sbin/sshd ssh ssh-keygen parallel dask-scheduler dask-worker ip; do
  command -v "$program" >/dev/null || { echo "cluster: $program is missing" >&2; exit 2; }
done

# ---- What this run made, so that cleanup removes exactly that.
work=
made_run_sshd=
bridge=
namespaces=()
sessions=() # session ids of what runs in the root namespace (parallel, ssh, the client)

# kill_namespace <ns>: SIGKILL to every process inside it (all of them started here).
kill_namespace() {
  local pids
  pids=$(ip netns pids "$1" 2>/dev/null || true)
  [[ -z $pids ]] || kill -KILL $pids 2>/dev/null || true
}

cleanup() {
  local status=$? ns sid pids
  trap - EXIT INT TERM
  for sid in "${sessions[@]}"; do
    pids=$(pgrep -s "$sid" || true)
    [[ -z $pids ]] || kill -KILL $pids 2>/dev/null || true
  done
  for sid in "${sessions[@]}"; do
    for _ in $(seq 50); do
      pgrep -s "$sid" >/dev/null || break
      sleep 0.1
    done
  done
  for ns in "${namespaces[@]}"; do
    kill_namespace "$ns"
  done
  # The processes are gone once their namespace holds none (waited for, 5 s at most).
  for ns in "${namespaces[@]}"; do
    for _ in $(seq 50); do
      [[ -n $(ip netns pids "$ns" 2>/dev/null) ]] || break
      sleep 0.1
    done
    ip netns del "$ns" 2>/dev/null || true
  done
  [[ -z $bridge ]] || ip link del "$bridge" 2>/dev/null || true
  [[ -z $work ]] || rm -rf "$work"
  [[ -z $made_run_sshd ]] || rmdir /run/sshd 2>/dev/null || true
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A run stopped by SIGKILL cannot run its trap: what it left (named after its process id)
# is removed by the next run, once that process is gone, so every run starts clean.
remove_stale() {
  local name pid dir
  for name in $(ip netns list | awk '{ print $1 }' | grep -E '^vtc[0-9]+h[0-9]+$' || true); do
    pid=${name#vtc}
    pid=${pid%h*}
    if ! kill -0 "$pid" 2>/dev/null; then
      kill_namespace "$name"
      ip netns del "$name" 2>/dev/null || true
      echo "cluster: removed namespace $name, left by a run that was killed"
    fi
  done
  for name in $(ip -o link show | awk -F': ' '{ print $2 }' | sed 's/@.*//' | grep -E '^vtc[0-9]+(br|v[0-9]+)$' || true); do
    pid=${name#vtc}
    pid=${pid%%[bv]*}
    if ! kill -0 "$pid" 2>/dev/null; then
      ip link del "$name" 2>/dev/null || true
      echo "cluster: removed link $name, left by a run that was killed"
    fi
  done
  for dir in /tmp/vintrel-cluster.*.*; do
    [[ -d $dir ]] || continue
    pid=${dir#/tmp/vintrel-cluster.}
    pid=${pid%%.*}
    if [[ $pid =~ ^[0-9]+$ ]] && ! kill -0 "$pid" 2>/dev/null; then
      # The sessions it started in the root namespace (parallel, ssh, the Dask client).
      local sid pids
      for sid in $(cat "$dir/sessions" 2>/dev/null || true); do
        pids=$(pgrep -s "$sid" || true)
        [[ -z $pids ]] || kill -KILL $pids 2>/dev/null || true
      done
      rm -rf "$dir"
      echo "cluster: removed $dir, left by a run that was killed"
    fi
  done
}
remove_stale

# spawn <command>...: runs it in a session of its own in the background (so that cleanup
# finds all it starts, with pgrep -s), and sets $spawned to its id; its standard input is
# the caller's (a background command's would be /dev/null). `wait $spawned` waits
# for it while the traps still run at once on Ctrl-C or kill.
spawn() {
  setsid "$@" <&0 &
  spawned=$!
  sessions+=("$spawned")
  echo "$spawned" >>"$work/sessions" # for a later run, should this one be killed
}

# run <command>...: spawn and wait; its status is the command's.
run() {
  spawn "$@"
  wait "$spawned"
}

work=$(mktemp -d "/tmp/vintrel-cluster.$$.XXXXXX") # the process id: see remove_stale
export TMPDIR=$work/tmp PARALLEL_HOME=$work/parallel
mkdir -p "$TMPDIR" "$PARALLEL_HOME" "$work/ssh" "$work/home"

# ---- The bridge and the hosts: the first 10.213.<b>.0/24 (b from 64 to 127) that no
# interface here uses; the root namespace is .1 on the bridge, host N is .1N.
subnet=
for b in $(seq 64 127); do
  if ! ip -4 -o addr show | grep -q " 10\.213\.$b\."; then
    subnet=10.213.$b
    break
  fi
done
[[ -n $subnet ]] || { echo "cluster: no free 10.213.x.0/24 subnet" >&2; exit 2; }
bridge=${tag}br
ip link add "$bridge" type bridge
ip addr add "$subnet.1/24" dev "$bridge"
ip link set "$bridge" up
address=()
for i in "${!hosts[@]}"; do
  n=$((i + 1))
  ns=${tag}h$n
  ip netns add "$ns"
  namespaces+=("$ns")
  ip link add "${tag}v$n" type veth peer name eth0 netns "$ns"
  ip link set "${tag}v$n" master "$bridge" up
  ip -n "$ns" link set lo up
  ip -n "$ns" addr add "$subnet.1$n/24" dev eth0
  ip -n "$ns" link set eth0 up
  address[i]=$subnet.1$n
done

# ---- Keys and sshd: a host key per host, one client key; known_hosts and the client's
# config made for the run (ssh -F reads no other configuration, and with
# StrictHostKeyChecking nothing is added to any known_hosts).
if [[ ! -d /run/sshd ]]; then
  mkdir -m 755 /run/sshd
  made_run_sshd=1
fi
ssh-keygen -q -t ed25519 -N '' -C cluster-client -f "$work/ssh/client"
cp "$work/ssh/client.pub" "$work/ssh/authorized_keys"
: >"$work/ssh/known_hosts"
{
  for i in "${!hosts[@]}"; do
    printf 'Host %s\n  HostName %s\n' "${hosts[i]}" "${address[i]}"
  done
  cat <<EOF
Host *
  User root
  IdentityFile $work/ssh/client
  IdentitiesOnly yes
  UserKnownHostsFile $work/ssh/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 5
  LogLevel ERROR
EOF
} >"$work/ssh/config"
ssh_command="ssh -F $work/ssh/config"

start_sshd() { # start_sshd <index>
  local i=$1 dir=$work/${hosts[$1]}
  mkdir -p "$dir"
  # The program on every host's PATH: here the shared build folder stands for an
  # installed package. A home of the run's own, so that no shell start-up file of this
  # machine's runs and nothing is written to its home.
  cat >"$dir/sshd_config" <<EOF
ListenAddress ${address[i]}:22
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $work/ssh/authorized_keys
StrictModes no
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PrintMotd no
MaxStartups 100
SetEnv HOME=$work/home PATH=$(dirname "$batch"):/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
EOF
  # Not waited for (cleanup kills what runs in the namespace), so not reported when killed.
  ip netns exec "${namespaces[i]}" setsid /usr/sbin/sshd -D -f "$dir/sshd_config" -E "$dir/sshd.log" &
  disown
}

for i in "${!hosts[@]}"; do
  ssh-keygen -q -t ed25519 -N '' -C "${hosts[i]}" -f "$work/${hosts[i]}-key"
  mkdir -p "$work/${hosts[i]}"
  mv "$work/${hosts[i]}-key" "$work/${hosts[i]}/host_key"
  mv "$work/${hosts[i]}-key.pub" "$work/${hosts[i]}/host_key.pub"
  echo "${hosts[i]},${address[i]} $(cut -d' ' -f1,2 "$work/${hosts[i]}/host_key.pub")" >>"$work/ssh/known_hosts"
  start_sshd "$i"
done

# reach <index>: waits (10 s at most) until the host answers over ssh.
reach() {
  local _
  for _ in $(seq 100); do
    $ssh_command -o ConnectTimeout=1 "${hosts[$1]}" true 2>/dev/null && return 0
    sleep 0.1
  done
  echo "cluster: ${hosts[$1]} (${address[$1]}) does not answer over ssh" >&2
  return 1
}
for i in "${!hosts[@]}"; do reach "$i"; done
# No route past the bridge: a host's routes are its own subnet's alone.
for i in "${!hosts[@]}"; do
  if ip -n "${namespaces[i]}" route show | grep -v "^$subnet.0/24 "; then
    echo "cluster: ${hosts[i]} has a route past the bridge (above)" >&2
    exit 1
  fi
done
echo "cluster: ${#hosts[@]} hosts ${address[*]} on bridge $bridge, sshd on each"

# ---- Rows: engine, hosts, records, answers identical, lost, duplicated, host lost mid-run.
rows=()
failed=()
# compare <engine> <situation> <hosts> <records> <expected> <answers>: one row; where the
# answers differ, the first differing record (of records.tsv in the working folder) is
# shown with both answers.
compare() {
  local engine=$1 situation=$2 on=$3 records=$4 expected=$5 got=$6 same=yes lost duplicated
  local want have
  want=$(wc -l <"$expected")
  have=$(wc -l <"$got")
  lost=$((want > have ? want - have : 0))
  duplicated=$((have > want ? have - want : 0))
  if ! cmp -s "$expected" "$got"; then
    same=no
    failed+=("$engine")
    local line report
    report=$(cmp "$expected" "$got" 2>&1 || true)
    line=$(grep -o 'line [0-9]*' <<<"$report" | cut -d' ' -f2 || true)
    # "EOF on FILE after byte B, line L": the shorter file ends after line L.
    [[ -z $line || $report != *EOF* ]] || line=$((line + 1))
    echo "$engine ($situation): answers differ from line ${line:-?} on:"
    echo "  record: $(sed -n "${line:-1}p" records.tsv | cut -c1-200 | cat -v)"
    echo "  vintrel-batch: $(sed -n "${line:-1}p" "$expected" | cut -c1-200 | cat -v)"
    echo "  $engine: $(sed -n "${line:-1}p" "$got" | cut -c1-200 | cat -v)"
  fi
  rows+=("$(printf '| %s | %s | %s | %s | %s | %s | %s |' "$engine" "$on" "$records" "$same" "$lost" \
    "$duplicated" "$situation")")
}

began=$SECONDS
echo "== records: $record_count of make_records.py's mix, 64 KiB fields every 5,000 and a 1 MiB line"
cd "$work"
run "$python" "$root/tests/cluster/cluster.py" records "$record_count" 30 >records.tsv
records=$(wc -l <records.tsv)
run "$batch" <records.tsv >alone.tsv

# The command docs/batch.md gives, run here from the page itself.
"$python" "$root/tests/cluster/cluster.py" page batch.md hosts.sh >hosts.sh
"$python" "$root/tests/cluster/cluster.py" page batch.md hosts_filtered.sh >hosts_filtered.sh
cp "$work/ssh/config" ssh_config

parallel_row() { # parallel_row <situation> <hosts> <answers>
  compare parallel-ssh "$1" "$2" "$records" alone.tsv "$3"
  echo "parallel-ssh, $1: $(cut -f2 joblog | tail -n +2 | sort | uniq -c | awk '{printf "%s%s %s jobs", (NR > 1 ? ", " : ""), $2, $1}')$(
    awk -F'\t' 'NR > 1 && $7 != 0 { failed++ } END { if (failed) printf "; %d attempts failed and were run again", failed }' joblog)"
}

echo "== $((SECONDS - began)) s: parallel over ssh: all hosts up"
run bash hosts.sh
parallel_row "all hosts up" "3" answers.tsv

echo "== $((SECONDS - began)) s: parallel over ssh: ${hosts[2]}'s sshd unreachable at the start"
kill_namespace "${namespaces[2]}"
run bash hosts.sh
parallel_row "host3's sshd down at the start" "2 of 3" answers.tsv
# --filter-hosts leaves the host out before the first block; GNU parallel 20221122 does so
# with --pipepart (docs/batch.md's second command), while with --pipe it stops in its probe
# of the hosts ("This should not happen ... ncores missing") before any block is answered.
echo "== $((SECONDS - began)) s: parallel over ssh, --pipepart --filter-hosts: ${hosts[2]}'s sshd unreachable at the start"
status=0
run bash hosts_filtered.sh || status=$?
[[ $status -eq 0 ]] || { echo "parallel-ssh --filter-hosts: status $status"; failed+=(parallel-ssh); }
parallel_row "host3's sshd down at the start, --pipepart --filter-hosts" "2 of 3" answers.tsv
status=0
run bash hosts.sh --filter-hosts >/dev/null 2>filter.log || status=$?
echo "parallel-ssh --pipe --filter-hosts, host3's sshd down (shown, not counted): status $status," \
  "$(grep -o 'ncores missing' filter.log || echo "no probe failure"), $(wc -l <answers.tsv) answers"
start_sshd 2
reach 2

# kill_mid_run <job>: kills host2 once a block is being answered there (its vintrel-batch
# runs; 20 s at most), then waits for the job; sets $job_status.
kill_mid_run() {
  local _ pid
  for _ in $(seq 2000); do
    for pid in $(ip netns pids "${namespaces[1]}"); do
      [[ $(cat "/proc/$pid/comm" 2>/dev/null) != vintrel-batch ]] || break 2
    done
    sleep 0.01
  done
  kill_namespace "${namespaces[1]}"
  echo "parallel-ssh: ${hosts[1]}'s processes killed (sshd and the vintrel-batch answering a block)"
  job_status=0
  wait "$1" || job_status=$?
}

echo "== $((SECONDS - began)) s: parallel over ssh: ${hosts[1]} killed mid-run"
spawn bash hosts.sh
kill_mid_run "$spawned"
[[ $job_status -eq 0 ]] || { echo "parallel-ssh: status $job_status after host2 was killed"; failed+=(parallel-ssh); }
parallel_row "host2 killed mid-run" "3, then 2" answers.tsv

# The same with --pipepart (each job reads its part of the file itself) is not safe: GNU
# parallel runs the killed block again on another host with no input, and exits with 0.
# Shown, not counted: the page says to use --pipe.
start_sshd 1
reach 1
echo "== $((SECONDS - began)) s: parallel over ssh with --pipepart --retries 3: ${hosts[1]} killed mid-run (shown, not counted)"
spawn bash hosts_filtered.sh --retries 3
kill_mid_run "$spawned"
shown=$(wc -l <answers.tsv)
echo "parallel-ssh --pipepart --retries 3, host2 killed mid-run: status $job_status, $shown answers of $records" \
  "($(cmp -s alone.tsv answers.tsv && echo "all of them" || echo "$((records - shown)) lost"));" \
  "$(awk -F'\t' 'NR > 1 && $6 == 0 { n++ } END { printf "%d blocks ran again on another host with no input", n }' joblog)"

# ---- Dask: the package built against the library build's libvintrel.a, on the shared path.
echo "== $((SECONDS - began)) s: dask: the Python package, a scheduler on host1, workers on host2 and host3"
mkdir -p "$work/py" "$work/py-build"
(cd "$root/bindings/python" &&
  VINTREL_LIBRARY_BUILD=$library_build "$python" setup.py -q build_ext --build-temp "$work/py-build" \
    --build-lib "$work/py" >"$work/py-build/log" 2>&1) || { cat "$work/py-build/log"; exit 1; }
cp "$root"/bindings/python/src/vintrel/*.py "$work/py/vintrel/"
scheduler=tcp://${address[0]}:8786
# The workers find vintrel-batch on PATH and the package on PYTHONPATH, as on hosts where
# both are installed.
host_environment=(env "HOME=$work/home" "PATH=$(dirname "$batch"):/usr/sbin:/usr/bin:/sbin:/bin" "PYTHONPATH=$work/py"
  "TMPDIR=$work/tmp" "DASK_DISTRIBUTED__SCHEDULER__ALLOWED_FAILURES=3")
ip netns exec "${namespaces[0]}" setsid "${host_environment[@]}" dask-scheduler --host "${address[0]}" --port 8786 \
  --no-dashboard >"$work/host1/dask.log" 2>&1 &
disown
for i in 1 2; do
  ip netns exec "${namespaces[i]}" setsid "${host_environment[@]}" dask-worker "$scheduler" --host "${address[i]}" \
    --name "${hosts[i]}" --nworkers 1 --nthreads 1 --no-dashboard --local-directory "$work/${hosts[i]}/dask" \
    --death-timeout 60 >"$work/${hosts[i]}/dask.log" 2>&1 &
  disown
done
export DASK_SCHEDULER_ADDRESS=$scheduler PYTHONPATH=$work/py
run "$python" "$root/tests/cluster/cluster.py" wait "$scheduler" 2

mkdir "$work/dask"
cd "$work/dask"
run "$python" "$root/tests/cluster/cluster.py" records "$dask_record_count" 31 >records.tsv
dask_records=$(wc -l <records.tsv)
run "$batch" <records.tsv >alone.tsv

echo "== $((SECONDS - began)) s: dask: docs/batch.md's example (vintrel-batch per partition)"
"$python" "$root/tests/cluster/cluster.py" page batch.md dask_example.py >dask_example.py
run "$python" dask_example.py 2>example.log || { cat example.log; exit 1; }
compare dask "filter per partition, hosts up" "scheduler + 2 workers" "$dask_records" alone.tsv answers.tsv

echo "== $((SECONDS - began)) s: dask: docs/python.md's example (the package in the workers)"
mkdir frame
"$python" "$root/tests/cluster/cluster.py" page python.md dask_example.py >frame/dask_example.py
(cd frame && run "$python" dask_example.py answers.txt 2>example.log) || { cat frame/example.log; exit 1; }
frame_rows=$(wc -l <frame/answers.txt)
if run "$python" "$root/tests/cluster/cluster.py" frame frame/dask_example.py frame/answers.txt "$batch"; then
  rows+=("$(printf '| dask | scheduler + 2 workers | %s | yes | 0 | 0 | the package in process, hosts up |' "$frame_rows")")
else
  failed+=(dask)
  rows+=("$(printf '| dask | scheduler + 2 workers | %s | no | ? | ? | the package in process, hosts up |' "$frame_rows")")
fi

echo "== $((SECONDS - began)) s: dask: host3 killed while it answers a partition"
blocksize=1048576
rm -f started started.log
spawn "$python" "$root/tests/cluster/cluster.py" lose "$scheduler" "$PWD/records.tsv" "$blocksize" "$PWD/started" \
  "${hosts[2]}" "$batch" "$PWD/lost-answers.tsv"
job=$spawned
for _ in $(seq 600); do
  [[ ! -s started ]] || break
  sleep 0.1
done
[[ -s started ]] || echo "dask: no partition reached ${hosts[2]} in 60 s; killed all the same"
kill_namespace "${namespaces[2]}"
echo "dask: ${hosts[2]}'s worker and nanny killed with SIGKILL while its partition was computing"
wait "$job" || { echo "dask: the client failed after host3 was lost (status $?)"; failed+=(dask); }
compare dask "host3 killed mid-compute" "scheduler + 2 workers, then 1" "$dask_records" alone.tsv lost-answers.tsv
echo "dask: read_text blocksize $blocksize: $("$python" "$root/tests/cluster/cluster.py" boundaries records.tsv "$blocksize"), one answer per record"

# ---- The table and the line.
echo
echo "| engine | hosts | records | answers identical | lost | duplicated | situation |"
echo "|---|---|---:|---|---:|---:|---|"
printf '%s\n' "${rows[@]}"
lost=0
duplicated=0
for row in "${rows[@]}"; do
  IFS='|' read -r _ _ _ _ _ l d _ <<<"$row"
  [[ $l =~ ^\ *[0-9]+\ *$ ]] && lost=$((lost + l)) || lost=$((lost + 1))
  [[ $d =~ ^\ *[0-9]+\ *$ ]] && duplicated=$((duplicated + d)) || duplicated=$((duplicated + 1))
done
verdict() { [[ " ${failed[*]} " == *" $1 "* ]] && echo failed || echo ok; }
echo "cluster: ${#hosts[@]} hosts; parallel-ssh $(verdict parallel-ssh); dask $(verdict dask); records $records; lost $lost; duplicated $duplicated"
[[ ${#failed[@]} -eq 0 && $lost -eq 0 && $duplicated -eq 0 ]]
