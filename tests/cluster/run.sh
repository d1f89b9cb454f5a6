#!/usr/bin/env bash
# vintrel-batch and the Python package on test hosts, as root: network namespaces on a
# bridge of this script's own, each with loopback up, its own address, no route past the
# bridge and its own sshd (host and client keys made for the run in a temporary folder).
# The hosts share the file system, as a cluster's shared file system would. Every row runs
# docs/batch.md's own files, taken from the page with only the addresses and key paths
# changed: ssh_config, ssh.sh, hosts.sh, check.sh and hosts_filtered.sh for GNU parallel,
# dask.yaml, the two systemd units (their ExecStart, run in a loop that stands in for
# Restart=always) and dask_filter.py for Dask.
#
#   Group 1, three hosts, one row after another: parallel over ssh splits 300,000 records
#   (with the bytes that other line readers split at or fail to decode, and 64 KiB
#   fields) with all hosts up, one host's sshd unreachable at the start, one host killed
#   mid-block, and --pipepart --retries losing a block (check.sh must see it).
#   Group 2, beside it: Dask (a scheduler on host1, workers on host2 and host3) runs the
#   Dask examples of docs/batch.md and docs/python.md, then loses host3 mid-compute.
#   Groups 3 and up, three hosts each, side by side with the others: one fault each, struck
#   while a block is in flight on the host (its vintrel-batch runs): a partition (an
#   nftables netdev table in the host's namespace dropping every packet of its interface,
#   both ways), a partition that heals, a host frozen (SIGSTOP to every process in it)
#   and left so, one resumed, a host killed and back, a slow link (tc tbf both ways) for
#   the whole run, and the same run with no fault to measure against; for Dask, a
#   partitioned worker (which must come back when the partition heals), a frozen worker,
#   and the scheduler's host partitioned (the example must end with its message, non-zero).
#
# Every answer file is compared byte for byte with one local vintrel-batch over the same
# records. Each row has the status, the seconds from the fault to the end of the run and
# the whole run's; the table ends with the line
#   cluster: H hosts; parallel-ssh ok; dask ok; records R; lost 0; duplicated 0
# and status 0 only when every row is as it should be. A row still running after
# $row_bound seconds is killed and counted as hung. Everything made is removed on success,
# failure and interruption (namespaces with their nftables tables and qdiscs, bridge,
# processes, keys, files); what a SIGKILLed run left is removed by the next run.
#
#   run.sh    VINTREL_BATCH (default build/ci/vintrel-batch), VINTREL_LIBRARY_BUILD (a
#             build folder with vintrel_static built; default build/ci), CLUSTER_RECORDS
#             (default 300000), CLUSTER_FAULT_RECORDS (for each parallel fault row; default
#             100000), CLUSTER_DASK_RECORDS (default 100000), CLUSTER_DASK_FAULT_RECORDS (for
#             each Dask fault row; default 100000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
batch=${VINTREL_BATCH:-$root/build/ci/vintrel-batch}
library_build=${VINTREL_LIBRARY_BUILD:-$root/build/ci}
record_count=${CLUSTER_RECORDS:-300000}
fault_record_count=${CLUSTER_FAULT_RECORDS:-100000}
dask_record_count=${CLUSTER_DASK_RECORDS:-100000}
dask_fault_record_count=${CLUSTER_DASK_FAULT_RECORDS:-100000}
python=/usr/bin/python3
tag=vtc$$ # names of namespaces and links: unique per run, at most 15 bytes with a suffix

# The test's own bounds and fault settings, each set here once.
row_bound=240    # s: a row (or group 1's whole sequence, per step) still running then is hung
strike_wait=60   # s: how long a fault waits for a block in flight on its host
heal_after=20    # s: a partition heals, a frozen host resumes, this long after the fault
back_after=5     # s: a killed host's sshd is back this long after
slow_rate=16mbit # the slow link, both ways (tc tbf)
dask_back=60     # s: a partitioned Dask worker must be back this long after the partition heals
fault_block=2M   # parallel's block in the fault rows (hosts.sh's 4M, over fewer records there)

if [[ $(id -u) -ne 0 ]]; then
  echo "cluster: needs root (network namespaces, a bridge, sshd)" >&2
  exit 2
fi
missing=()
for program in /usr/sbin/sshd ssh ssh-keygen parallel dask-scheduler dask-worker ip nft tc pgrep cmake; do
  command -v "$program" >/dev/null || missing+=("$program")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "cluster: missing ${missing[*]}; install them with" >&2
  echo "  apt-get install iproute2 procps nftables openssh-server openssh-client parallel python3-distributed python3-pandas python3-dev python3-setuptools cmake g++" >&2
  exit 2
fi
# The ci preset's vintrel-batch and libvintrel.a, built here when missing (the defaults only).
if [[ ! -x $batch || ! -f $library_build/lib/libvintrel.a ]]; then
  if [[ -z ${VINTREL_BATCH:-} && -z ${VINTREL_LIBRARY_BUILD:-} ]]; then
    echo "cluster: building vintrel-batch and libvintrel.a: cmake --preset ci && cmake --build --preset ci --target vintrel-batch vintrel_static"
    (cd "$root" && cmake --preset ci >/dev/null && cmake --build --preset ci --target vintrel-batch vintrel_static >/dev/null)
  else
    echo "cluster: $batch or $library_build/lib/libvintrel.a is missing; in the checkout," \
      "cmake --preset ci && cmake --build --preset ci --target vintrel-batch vintrel_static makes them" >&2
    exit 2
  fi
fi

# ---- What this run made, so that cleanup removes exactly that.
work=
made_run_sshd=
bridge=
namespaces=()

# kill_namespace <ns>: SIGKILL to every process inside it (all of them started here;
# stopped ones too).
kill_namespace() {
  local pids
  pids=$(ip netns pids "$1" 2>/dev/null || true)
  [[ -z $pids ]] || kill -KILL $pids 2>/dev/null || true
}

# kill_sessions <file>: SIGKILL to every process of the sessions listed in the file.
kill_sessions() {
  local sid pids
  for sid in $(cat "$1" 2>/dev/null || true); do
    pids=$(pgrep -s "$sid" || true)
    [[ -z $pids ]] || kill -KILL $pids 2>/dev/null || true
  done
}

cleanup() {
  local status=$? ns _
  trap - EXIT INT TERM
  if [[ -n $work ]]; then
    kill_sessions "$work/sessions"
    # The row subshells and their children.
    jobs -p | xargs -r kill -KILL 2>/dev/null || true
    for _ in $(seq 50); do
      [[ -n $(for sid in $(cat "$work/sessions" 2>/dev/null); do pgrep -s "$sid"; done) ]] || break
      sleep 0.1
    done
  fi
  for ns in "${namespaces[@]}"; do
    kill_namespace "$ns"
  done
  # The processes are gone once their namespace holds none (waited for, 5 s at most).
  # Deleting a namespace removes its links, nftables tables and qdiscs with it.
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
  for dir in /tmp/vintrel-cluster.*.*; do
    [[ -d $dir ]] || continue
    pid=${dir#/tmp/vintrel-cluster.}
    pid=${pid%%.*}
    if [[ $pid =~ ^[0-9]+$ ]] && ! kill -0 "$pid" 2>/dev/null; then
      # Its row subshells (which outlive it), then the sessions it started in the root
      # namespace (parallel, ssh, the Dask clients).
      local row
      for row in $(cat "$dir/rows.pids" 2>/dev/null || true); do
        ! grep -q 'tests/cluster/run.sh' "/proc/$row/cmdline" 2>/dev/null || kill -KILL "$row" 2>/dev/null || true
      done
      kill_sessions "$dir/sessions"
      rm -rf "$dir"
      echo "cluster: removed $dir, left by a run that was killed"
    fi
  done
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
}
remove_stale

# spawn <command>...: runs it in a session of its own in the background (so that cleanup
# finds all it starts, with pgrep -s), and sets $spawned to its id; its standard input is
# the caller's (a background command's would be /dev/null). `wait $spawned` waits
# for it while the traps still run at once on Ctrl-C or kill.
spawn() {
  setsid "$@" <&0 &
  spawned=$!
  echo "$spawned" >>"$work/sessions" # for cleanup, and for a later run should this one be killed
}

# run <command>...: spawn and wait; its status is the command's.
run() {
  spawn "$@"
  wait "$spawned"
}

# bounded <pid> <started>: waits for the spawned command until $row_bound seconds after
# STARTED ($EPOCHREALTIME); past that, kills its session. Sets $job_status (124: hung).
bounded() {
  local pid=$1 deadline pids
  deadline=$(awk -v s="$2" -v b="$row_bound" 'BEGIN { printf "%d", s + b }')
  while kill -0 "$pid" 2>/dev/null && ((${EPOCHREALTIME%.*} < deadline)); do
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    pids=$(pgrep -s "$pid" || true)
    [[ -z $pids ]] || kill -KILL $pids 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    job_status=124
    return
  fi
  job_status=0
  wait "$pid" || job_status=$?
}

since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

work=$(mktemp -d "/tmp/vintrel-cluster.$$.XXXXXX") # the process id: see remove_stale
: >"$work/sessions"
export TMPDIR=$work/tmp PARALLEL_HOME=$work/parallel
mkdir -p "$TMPDIR" "$PARALLEL_HOME" "$work/ssh" "$work/home" "$work/rows"

# ---- The bridge and the hosts: the first 10.213.<b>.0/24 (b from 64 to 127) that no
# interface here uses; the root namespace is .1 on the bridge, host N of group G is .GN
# (docs/batch.md's 10.213.64.1N is group 1's).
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

# The groups: 1 for parallel's rows one after another, 2 for Dask's, then one per fault row.
parallel_faults=(none partition partition-heals freeze freeze-resumed killed-and-back slow-link)
dask_faults=(worker-partition worker-freeze scheduler-partition)
group_count=$((2 + ${#parallel_faults[@]} + ${#dask_faults[@]}))
ssh-keygen -q -t ed25519 -N '' -C cluster-client -f "$work/ssh/client"
cp "$work/ssh/client.pub" "$work/ssh/authorized_keys"
: >"$work/ssh/known_hosts"
if [[ ! -d /run/sshd ]]; then
  mkdir -m 755 /run/sshd
  made_run_sshd=1
fi

# Host h of group g: namespace ${tag}h<g><h>, address $subnet.<g><h>, files in $work/h<g><h>.
for g in $(seq "$group_count"); do
  for h in 1 2 3; do
    ns=${tag}h$g$h
    ip netns add "$ns"
    namespaces+=("$ns")
    ip link add "${tag}v$g$h" type veth peer name eth0 netns "$ns"
    ip link set "${tag}v$g$h" master "$bridge" up
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "$subnet.$g$h/24" dev eth0
    ip -n "$ns" link set eth0 up
    dir=$work/h$g$h
    mkdir -p "$dir"
    ssh-keygen -q -t ed25519 -N '' -C "host$h" -f "$dir/host_key"
    echo "$subnet.$g$h $(cut -d' ' -f1,2 "$dir/host_key.pub")" >>"$work/ssh/known_hosts"
  done
done
ns_of() { echo "${tag}h$1$2"; }
address_of() { echo "$subnet.$1$2"; }

# start_sshd <g> <h>. The program on every host's PATH: here the shared build folder
# stands for an installed package. A home of the run's own, so that no shell start-up
# file of this machine's runs and nothing is written to its home.
start_sshd() {
  local dir=$work/h$1$2
  cat >"$dir/sshd_config" <<EOF
ListenAddress $(address_of "$1" "$2"):22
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
  ip netns exec "$(ns_of "$1" "$2")" setsid /usr/sbin/sshd -D -f "$dir/sshd_config" -E "$dir/sshd.log" &
  disown
}

# ---- The page's files for group g, in $work/g<g>: its addresses and the client key put
# in, and what only the test needs (root, the run's known_hosts, no other configuration)
# added after the page's own `Host *` options, which ssh takes first.
page() { "$python" "$root/tests/cluster/cluster.py" page batch.md "$1"; }
for name in ssh_config ssh.sh hosts.sh check.sh hosts_filtered.sh dask.yaml dask-scheduler.service dask-worker.service \
  dask_filter.py; do
  page "$name" >"$work/$name"
done
page_addresses() { # page_addresses <g>: sed program, the page's addresses to group g's
  echo "s/10\.213\.64\.1\([0-9]\)/$subnet.$1\1/g"
}
for g in $(seq "$group_count"); do
  dir=$work/g$g
  mkdir -p "$dir"
  sed -e "$(page_addresses "$g")" -e "s|~/.ssh/id_ed25519|$work/ssh/client|" "$work/ssh_config" >"$dir/ssh_config"
  cat >>"$dir/ssh_config" <<EOF
Host *
  User root
  IdentitiesOnly yes
  UserKnownHostsFile $work/ssh/known_hosts
  GlobalKnownHostsFile /dev/null
EOF
  cp "$work/ssh.sh" "$work/hosts.sh" "$work/check.sh" "$work/hosts_filtered.sh" "$work/dask_filter.py" "$dir/"
done

for g in $(seq "$group_count"); do
  for h in 1 2 3; do start_sshd "$g" "$h"; done
done

# reach <g> <h>: waits (20 s at most) until the host answers over ssh.
reach() {
  local _
  for _ in $(seq 200); do
    ssh -F "$work/g$1/ssh_config" -o ConnectTimeout=1 "host$2" true 2>/dev/null && return 0
    sleep 0.1
  done
  echo "cluster: host$2 of group $1 ($(address_of "$1" "$2")) does not answer over ssh" >&2
  return 1
}
for g in $(seq "$group_count"); do
  for h in 1 2 3; do
    reach "$g" "$h"
    # No route past the bridge: a host's routes are its own subnet's alone.
    if ip -n "$(ns_of "$g" "$h")" route show | grep -v "^$subnet.0/24 "; then
      echo "cluster: host$h of group $g has a route past the bridge (above)" >&2
      exit 1
    fi
  done
done
echo "cluster: $((group_count * 3)) hosts in $group_count groups of 3 on bridge $bridge ($subnet.0/24), sshd on each"

# ---- Faults, on host h of group g.
partition() { # drops every packet of the host's interface, both ways
  ip netns exec "$(ns_of "$1" "$2")" nft -f - <<'EOF'
table netdev partition {
  chain ingress { type filter hook ingress device "eth0" priority 0; policy drop; }
  chain egress { type filter hook egress device "eth0" priority 0; policy drop; }
}
EOF
}
heal() { ip netns exec "$(ns_of "$1" "$2")" nft delete table netdev partition; }
freeze() { kill -STOP $(ip netns pids "$(ns_of "$1" "$2")"); }
resume() { kill -CONT $(ip netns pids "$(ns_of "$1" "$2")"); }
slow() { # tbf on both ends of the host's link
  ip netns exec "$(ns_of "$1" "$2")" tc qdisc add dev eth0 root tbf rate "$slow_rate" burst 32kb latency 400ms
  tc qdisc add dev "${tag}v$1$2" root tbf rate "$slow_rate" burst 32kb latency 400ms
}

# hold <g> <h>: waits ($strike_wait s at most) until a block is being answered on the host
# and holds its vintrel-batch (SIGSTOP), so that the fault strikes mid-block; sets $held to
# its process id (empty if no block reached the host). release lets it go on.
hold() {
  held=$("$python" "$root/tests/cluster/cluster.py" catch "$(ns_of "$1" "$2")" "$strike_wait" || true)
}
release() { [[ -z $held ]] || kill -CONT "$held" 2>/dev/null || true; }

# ---- Rows: a file each in $work/rows, named so that they sort in the table's order; a
# row that is not as it should be has a .failed file beside it.
# compare <row> <engine> <fault> <hosts> <records> <status> <fault to end> <run> <expected>
# <answers>: where the answers differ, the first differing record (of records.tsv in the
# working folder) is shown with both answers.
compare() {
  local row=$1 engine=$2 fault=$3 on=$4 records=$5 status=$6 recovered=$7 took=$8 expected=$9 got=${10}
  local same=yes lost duplicated want have line report
  want=$(wc -l <"$expected")
  have=$( [[ -f $got ]] && wc -l <"$got" || echo 0)
  lost=$((want > have ? want - have : 0))
  duplicated=$((have > want ? have - want : 0))
  if ! cmp -s "$expected" "$got"; then
    same=no
    echo "$engine" >"$work/rows/$row.failed"
    if [[ -f $got ]]; then
      report=$(cmp "$expected" "$got" 2>&1 || true)
      line=$(grep -o 'line [0-9]*' <<<"$report" | cut -d' ' -f2 || true)
      # "EOF on FILE after byte B, line L": the shorter file ends after line L.
      [[ -z $line || $report != *EOF* ]] || line=$((line + 1))
      echo "$engine ($fault): answers differ from line ${line:-?} on:"
      echo "  record: $(sed -n "${line:-1}p" records.tsv | cut -c1-200 | cat -v)"
      echo "  vintrel-batch: $(sed -n "${line:-1}p" "$expected" | cut -c1-200 | cat -v)"
      echo "  $engine: $(sed -n "${line:-1}p" "$got" | cut -c1-200 | cat -v)"
    fi
  fi
  [[ $status == 0 ]] || echo "$engine" >"$work/rows/$row.failed"
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$engine" "$fault" "$on" "$records" "$status" \
    "$recovered" "$took" "$same" "$lost" "$duplicated" >"$work/rows/$row"
}

began=$SECONDS
echo "== load at the start:$(uptime | sed 's/.*load average//')"
echo "== records: $record_count of make_records.py's mix, 64 KiB fields every 5,000 and a 1 MiB line;" \
  "$fault_record_count for each fault row"
mkdir "$work/data"
(
  cd "$work/data"
  run "$python" "$root/tests/cluster/cluster.py" records "$record_count" 30 >records.tsv
  run "$batch" <records.tsv >alone.tsv
  run "$python" "$root/tests/cluster/cluster.py" records "$fault_record_count" 32 >fault-records.tsv
  run "$batch" <fault-records.tsv >fault-alone.tsv
  run "$python" "$root/tests/cluster/cluster.py" records "$dask_record_count" 31 >dask-records.tsv
  run "$batch" <dask-records.tsv >dask-alone.tsv
  run "$python" "$root/tests/cluster/cluster.py" records "$dask_fault_record_count" 33 >dask-fault-records.tsv
  run "$batch" <dask-fault-records.tsv >dask-fault-alone.tsv
)
records=$(wc -l <"$work/data/records.tsv")
fault_records=$(wc -l <"$work/data/fault-records.tsv")
dask_records=$(wc -l <"$work/data/dask-records.tsv")
dask_fault_records=$(wc -l <"$work/data/dask-fault-records.tsv")

# What parallel's joblog and hosts.sh's failed.log say of a run, on one line.
parallel_note() {
  echo "$1: $(awk -F'\t' 'NR > 1 { n[$2]++; t = $4 + 0; if (!($2 in lo) || t < lo[$2]) lo[$2] = t; if (t > hi[$2]) hi[$2] = t }
    END { for (h in n) printf "%s %d blocks (%.1f-%.1f s each); ", h, n[h], lo[h], hi[h] }' joblog | sed 's/; $//')$(
    [[ ! -s failed.log ]] || echo "; failed.log: $(wc -l <failed.log) attempts failed and ran again:" \
      "$(awk '{ printf "%s%s", (NR > 1 ? ", " : ""), $0 }' failed.log)")"
}

# ---- One parallel fault row on group g (run in the background, its output in its log).
parallel_fault() { # parallel_fault <row> <g> <fault>
  local row=$1 g=$2 fault=$3 victim=3 started struck= status recovered took
  cd "$work/g$g"
  ln -s "$work/data/fault-records.tsv" records.tsv
  [[ $fault != slow-link ]] || slow "$g" "$victim"
  started=$EPOCHREALTIME
  spawn bash hosts.sh --block "$fault_block"
  local job=$spawned
  case $fault in
    none | slow-link) struck=$started ;;
    *)
      hold "$g" "$victim"
      if [[ -z $held ]]; then
        echo "parallel-ssh, $fault: no block reached host$victim in $strike_wait s" >&2
        echo parallel-ssh >"$work/rows/$row.failed"
      fi
      struck=$EPOCHREALTIME
      ;;
  esac
  case $fault in
    partition) partition "$g" "$victim"; release ;;
    partition-heals) partition "$g" "$victim"; release; sleep "$heal_after"; heal "$g" "$victim" ;;
    freeze) freeze "$g" "$victim" ;;
    freeze-resumed) freeze "$g" "$victim"; sleep "$heal_after"; resume "$g" "$victim" ;;
    killed-and-back)
      kill_namespace "$(ns_of "$g" "$victim")"
      sleep "$back_after"
      start_sshd "$g" "$victim"
      ;;
  esac
  bounded "$job" "$started"
  recovered=$(since "$struck")
  took=$(since "$started")
  [[ $fault != none ]] || echo "$took" >"$work/baseline"
  status=$job_status
  [[ $status != 124 ]] || status="124 (hung)"
  compare "$row" parallel-ssh "$fault" "3" "$fault_records" "$status" "$recovered" "$took" \
    "$work/data/fault-alone.tsv" answers.tsv
  parallel_note "parallel-ssh, $fault, host$victim"
}

# ---- One Dask fault row on group g: a scheduler on host1, workers on host2 and host3,
# each started from the page's units.
dask_fault() { # dask_fault <row> <g> <fault>
  local row=$1 g=$2 fault=$3 victim=3 started struck status recovered took expect=0 scheduler
  cd "$work/g$g"
  ln -s "$work/data/dask-fault-records.tsv" records.tsv
  scheduler=tcp://$(address_of "$g" 1):8786
  start_dask "$g"
  run "$python" "$root/tests/cluster/cluster.py" wait "$scheduler" 2
  [[ $fault != scheduler-partition ]] || { victim=1; expect=1; }
  started=$EPOCHREALTIME
  DASK_SCHEDULER_ADDRESS=$scheduler DASK_CONFIG=$work/g$g/dask.yaml spawn "$python" dask_filter.py 2>example.log
  local job=$spawned
  # The scheduler's host is partitioned while host2 answers a partition.
  hold "$g" "$([[ $victim == 1 ]] && echo 2 || echo "$victim")"
  if [[ -z $held ]]; then
    echo "dask, $fault: no partition reached a worker in $strike_wait s" >&2
    echo dask >"$work/rows/$row.failed"
  fi
  struck=$EPOCHREALTIME
  case $fault in
    worker-partition | scheduler-partition) partition "$g" "$victim"; release ;;
    worker-freeze) freeze "$g" "$victim" ;;
  esac
  bounded "$job" "$started"
  recovered=$(since "$struck")
  took=$(since "$started")
  status=$job_status
  cat example.log
  if [[ $expect == 0 ]]; then
    [[ $status != 124 ]] || status="124 (hung)"
    compare "$row" dask "$fault" "scheduler + 2 workers" "$dask_fault_records" "$status" "$recovered" "$took" \
      "$work/data/dask-fault-alone.tsv" answers.tsv
  else
    # The scheduler lost: an error that names what is missing, no answers file, in the bound.
    local message
    message=$(grep '^dask_filter.py: ' example.log | head -n 1 || true)
    if [[ $status == 0 || $status == 124 || -z $message || -e answers.tsv ]]; then
      echo dask >"$work/rows/$row.failed"
    fi
    [[ $status != 124 ]] || status="124 (hung)"
    printf '| dask | %s | scheduler + 2 workers | %s | %s | %s | %s | no answers, as it should: %s | %s | 0 |\n' \
      "$fault" "$dask_fault_records" "$status" "$recovered" "$took" "${message#dask_filter.py: }" "$dask_fault_records" \
      >"$work/rows/$row"
  fi
  if [[ $fault == worker-partition ]]; then
    # The partition heals: the worker must come back (through its unit's restart).
    heal "$g" "$victim"
    local healed=$EPOCHREALTIME
    if DASK_SCHEDULER_ADDRESS=$scheduler run "$python" "$root/tests/cluster/cluster.py" wait "$scheduler" 2 "$dask_back"; then
      echo "dask, worker-partition: host$victim's worker back $(since "$healed") s after the partition healed"
    else
      echo "dask, worker-partition: host$victim's worker not back $dask_back s after the partition healed" >&2
      echo dask >"$work/rows/$row.failed"
    fi
  fi
}

# start_dask <g>: the page's units on group g: the scheduler's on host1, the worker's on
# host2 and host3, each ExecStart run again RestartSec after it ends, as systemd's
# Restart=always would (there is no systemd in a namespace), with the page's dask.yaml
# named by DASK_CONFIG (the page puts it in /etc/dask, which this machine's other Dask
# users would read too).
start_dask() {
  local g=$1 h unit command pause
  sed -e "$(page_addresses "$g")" "$work/dask.yaml" >"$work/g$g/dask.yaml"
  for h in 1 2 3; do
    unit=dask-worker.service
    [[ $h != 1 ]] || unit=dask-scheduler.service
    sed -e "$(page_addresses "$g")" -e "s/%H/host$h/g" "$work/$unit" >"$work/h$g$h/$unit"
    command=$(sed -n 's/^ExecStart=//p' "$work/h$g$h/$unit")
    pause=$(sed -n 's/^RestartSec=//p' "$work/h$g$h/$unit")
    # The workers find vintrel-batch on PATH and the package on PYTHONPATH, as on hosts
    # where both are installed.
    ip netns exec "$(ns_of "$g" "$h")" setsid env "HOME=$work/home" "TMPDIR=$work/tmp" "PYTHONPATH=$work/py" \
      "PATH=$(dirname "$batch"):/usr/sbin:/usr/bin:/sbin:/bin" "DASK_CONFIG=$work/g$g/dask.yaml" \
      bash -c "cd '$work/h$g$h' && while :; do $command; sleep $pause; done" >"$work/h$g$h/dask.log" 2>&1 &
    disown
  done
}

# ---- Dask's rows one after another, on group g (in the background, its output in its
# log): a scheduler on host1, workers on host2 and host3.
dask_sequence() { # dask_sequence <g>
  local g=$1 scheduler started took frame_rows same job struck blocksize
  echo "== $((SECONDS - began)) s: dask: a scheduler on host1, workers on host2 and host3, from the page's units"
  scheduler=tcp://$(address_of "$g" 1):8786
  start_dask "$g"
  export DASK_SCHEDULER_ADDRESS=$scheduler PYTHONPATH=$work/py DASK_CONFIG=$work/g$g/dask.yaml
  run "$python" "$root/tests/cluster/cluster.py" wait "$scheduler" 2

  cd "$work/g$g"
  ln -s "$work/data/dask-records.tsv" records.tsv

  echo "== $((SECONDS - began)) s: dask: docs/batch.md's example (vintrel-batch per partition)"
  started=$EPOCHREALTIME
  spawn "$python" dask_filter.py 2>example.log
  bounded "$spawned" "$started"
  cat example.log
  compare 30 dask none "scheduler + 2 workers" "$dask_records" "$job_status" - "$(since "$started")" \
    "$work/data/dask-alone.tsv" answers.tsv

  echo "== $((SECONDS - began)) s: dask: docs/python.md's example (the package in the workers)"
  mkdir frame
  "$python" "$root/tests/cluster/cluster.py" page python.md dask_frame.py >frame/dask_frame.py
  started=$EPOCHREALTIME
  (cd frame && run "$python" dask_frame.py answers.txt 2>example.log) || { cat frame/example.log; exit 1; }
  took=$(since "$started")
  frame_rows=$(wc -l <frame/answers.txt)
  if run "$python" "$root/tests/cluster/cluster.py" frame frame/dask_frame.py frame/answers.txt "$batch"; then
    same=yes
  else
    same=no
    echo dask >"$work/rows/31.failed"
  fi
  printf '| dask | none, docs/python.md'"'"'s example | scheduler + 2 workers | %s | 0 | - | %s | %s | 0 | 0 |\n' \
    "$frame_rows" "$took" "$same" >"$work/rows/31"

  echo "== $((SECONDS - began)) s: dask: host3 killed while it answers a partition"
  blocksize=1048576
  rm -f started started.log
  started=$EPOCHREALTIME
  spawn "$python" "$root/tests/cluster/cluster.py" lose "$scheduler" "$PWD/records.tsv" "$blocksize" "$PWD/started" \
    host3 "$batch" "$PWD/lost-answers.tsv"
  job=$spawned
  for _ in $(seq $((strike_wait * 10))); do
    [[ ! -s started ]] || break
    sleep 0.1
  done
  [[ -s started ]] || echo "dask: no partition reached host3 in $strike_wait s; killed all the same"
  struck=$EPOCHREALTIME
  kill_namespace "$(ns_of "$g" 3)"
  echo "dask: host3's worker and nanny killed with SIGKILL while its partition was computing"
  bounded "$job" "$started"
  compare 32 dask "host3 killed mid-partition" "scheduler + 2 workers, then 1" "$dask_records" "$job_status" \
    "$(since "$struck")" "$(since "$started")" "$work/data/dask-alone.tsv" lost-answers.tsv
  echo "dask: read_text blocksize $blocksize: $("$python" "$root/tests/cluster/cluster.py" boundaries records.tsv "$blocksize"), one answer per record"
}

# ---- The Python package for the workers: built against the library build's libvintrel.a,
# on the shared path.
mkdir -p "$work/py" "$work/py-build"
(cd "$root/bindings/python" &&
  VINTREL_LIBRARY_BUILD=$library_build "$python" setup.py -q build_ext --build-temp "$work/py-build" \
    --build-lib "$work/py" >"$work/py-build/log" 2>&1) || { cat "$work/py-build/log"; exit 1; }
cp "$root"/bindings/python/src/vintrel/*.py "$work/py/vintrel/"

# ---- The fault rows, side by side, each on its own group, in the background.
echo "== $((SECONDS - began)) s: the fault rows start, each on a group of its own (logs shown as they end)"
fault_jobs=()
(dask_sequence 2) >"$work/g2.log" 2>&1 &
fault_jobs+=("$!:2:dask, one row after another")
echo "$!" >>"$work/rows.pids" # for a later run, should this one be killed
# start_fault <row function> <label> <fault>: the fault's row on the next group, in the
# background.
g=3
start_fault() {
  ("$1" "$((50 + g))" "$g" "$3") >"$work/g$g.log" 2>&1 &
  fault_jobs+=("$!:$g:$2 $3")
  echo "$!" >>"$work/rows.pids"
  g=$((g + 1))
}
for fault in "${parallel_faults[@]}"; do start_fault parallel_fault parallel-ssh "$fault"; done
for fault in "${dask_faults[@]}"; do start_fault dask_fault dask "$fault"; done

# ---- Group 1: the rows one after another.
cd "$work/g1"
ln -s "$work/data/records.tsv" records.tsv
# seq_row <row> <fault> <hosts> <status> <started>: a row of group 1's parallel runs.
seq_row() {
  local took
  took=$(since "$5")
  compare "$1" parallel-ssh "$2" "$3" "$records" "$4" "-" "$took" "$work/data/alone.tsv" answers.tsv
  parallel_note "parallel-ssh, $2"
}

echo "== $((SECONDS - began)) s: parallel over ssh: all hosts up"
started=$EPOCHREALTIME
spawn bash hosts.sh
bounded "$spawned" "$started"
seq_row 10 none "3" "$job_status" "$started"

echo "== $((SECONDS - began)) s: parallel over ssh: host3's sshd unreachable at the start"
kill_namespace "$(ns_of 1 3)"
started=$EPOCHREALTIME
spawn bash hosts.sh
bounded "$spawned" "$started"
seq_row 11 "host3's sshd down at the start" "2 of 3" "$job_status" "$started"
# --filter-hosts leaves the host out before the first block; GNU parallel 20221122 does so
# with --pipepart (docs/batch.md's hosts_filtered.sh), while with --pipe it stops in its
# probe of the hosts ("This should not happen ... ncores missing") before any block.
echo "== $((SECONDS - began)) s: parallel over ssh, --pipepart --filter-hosts: host3's sshd unreachable at the start"
started=$EPOCHREALTIME
rm -f failed.log # hosts.sh's, from the run before
spawn bash hosts_filtered.sh
bounded "$spawned" "$started"
seq_row 12 "host3's sshd down at the start, hosts_filtered.sh" "2 of 3" "$job_status" "$started"
started=$EPOCHREALTIME
spawn bash hosts.sh --filter-hosts 2>filter.log
bounded "$spawned" "$started"
echo "parallel-ssh --pipe --filter-hosts, host3's sshd down (shown, not counted): status $job_status," \
  "$(grep -o 'ncores missing' filter.log | head -n 1 || echo "no probe failure"), $(wc -l <answers.tsv) answers;" \
  "$(grep -c '^hosts.sh: ' filter.log || true) lines of hosts.sh's check on standard error"
start_sshd 1 3
reach 1 3

# kill_mid_run <g> <h> <job>: kills the host once a block is being answered there, then
# waits for the job; sets $job_status.
kill_mid_run() {
  hold "$1" "$2"
  [[ -n $held ]] || echo "no block reached host$2 in $strike_wait s; killed all the same"
  kill_namespace "$(ns_of "$1" "$2")"
  echo "parallel-ssh: host$2's processes killed (sshd and the vintrel-batch answering a block)"
  bounded "$3" "$4"
}

echo "== $((SECONDS - began)) s: parallel over ssh: host2 killed mid-run"
started=$EPOCHREALTIME
spawn bash hosts.sh
kill_mid_run 1 2 "$spawned" "$started"
seq_row 13 "host2 killed mid-block" "3, then 2" "$job_status" "$started"

# The same with --pipepart (each job reads its part of the file itself) is not safe: GNU
# parallel runs the killed block again on another host with no input, and exits with 0.
# Shown, not counted: the page says to use --pipe. hosts.sh's check catches it.
start_sshd 1 2
reach 1 2
echo "== $((SECONDS - began)) s: parallel over ssh with --pipepart --retries 3: host2 killed mid-run (shown, not counted)"
started=$EPOCHREALTIME
rm -f failed.log
spawn bash hosts_filtered.sh --retries 3
kill_mid_run 1 2 "$spawned" "$started"
shown=$(wc -l <answers.tsv)
echo "parallel-ssh --pipepart --retries 3, host2 killed mid-run: status $job_status, $shown answers of $records" \
  "($(cmp -s "$work/data/alone.tsv" answers.tsv && echo "all of them" || echo "$((records - shown)) lost"));" \
  "$(awk -F'\t' 'NR > 1 && $6 == 0 { n++ } END { printf "%d blocks ran again on another host with no input", n }' joblog)"
# parallel's own status is 0 there; check.sh's must not be.
if ! cmp -s "$work/data/alone.tsv" answers.tsv && [[ $job_status -eq 0 ]]; then
  echo "parallel-ssh --pipepart --retries 3: answers lost and status 0 (check.sh did not see it)"
  echo parallel-ssh >"$work/rows/14.failed"
fi
start_sshd 1 2
reach 1 2

# dask_logs <g>: the end of each host's Dask log, for a row that is not as it should be.
dask_logs() {
  local h
  for h in 1 2 3; do
    echo "host$h's Dask log (the end):"
    tail -n 15 "$work/h$1$h/dask.log" 2>/dev/null | cut -c1-300 | sed 's/^/  /'
  done
}

# ---- The fault rows' ends, each bounded by its own row_bound.
echo "== $((SECONDS - began)) s: waiting for the fault rows"
for entry in "${fault_jobs[@]}"; do
  pid=${entry%%:*}
  rest=${entry#*:}
  g=${rest%%:*}
  status=0
  wait "$pid" || status=$?
  echo "-- ${rest#*:} (group $g), status $status:"
  sed 's/^/   /' "$work/g$g.log"
  if [[ ${rest#*:} == dask* ]] && { [[ $status -ne 0 ]] || ls "$work/rows/" | grep -q "^\(3[0-9]\|$((50 + g))\)\.failed$"; }; then
    dask_logs "$g" | sed 's/^/   /'
  fi
  if [[ $status -ne 0 ]]; then
    echo "${rest#*:}" >"$work/rows/group$g.failed"
  fi
done

# ---- The table and the line.
echo
echo "== $((SECONDS - began)) s: done; load:$(uptime | sed 's/.*load average//')"
echo "The same run with no fault took $(cat "$work/baseline" 2>/dev/null || echo ?) s on its own group, beside the others."
echo
echo "| engine | fault | hosts | records | status | s from the fault to the end | s for the run | answers identical | lost | duplicated |"
echo "|---|---|---|---:|---|---:|---:|---|---:|---:|"
lost=0
duplicated=0
failed=()
for row in $(ls "$work/rows" | grep -E '^[0-9]+$' | sort -n); do
  cat "$work/rows/$row"
  [[ ! -e $work/rows/$row.failed ]] || failed+=("$(cat "$work/rows/$row.failed")")
  if ! grep -q 'no answers, as it should' "$work/rows/$row"; then
    IFS='|' read -r _ _ _ _ _ _ _ _ _ l d _ <"$work/rows/$row"
    [[ $l =~ ^\ *[0-9]+\ *$ ]] && lost=$((lost + l)) || lost=$((lost + 1))
    [[ $d =~ ^\ *[0-9]+\ *$ ]] && duplicated=$((duplicated + d)) || duplicated=$((duplicated + 1))
  fi
done
verdict() { [[ " ${failed[*]} " == *" $1 "* ]] && echo failed || echo ok; }
echo "cluster: $((group_count * 3)) hosts; parallel-ssh $(verdict parallel-ssh); dask $(verdict dask); records $records; lost $lost; duplicated $duplicated"
[[ ${#failed[@]} -eq 0 && $lost -eq 0 && $duplicated -eq 0 ]]
