#!/usr/bin/env bash
# pipewire_server.sh on a machine that other accounts and earlier runs share: its start sweeps
# the folders of interrupted runs beside its own, and must leave alone what is not the running
# account's to end: another account's folders, live or left over, and processes that took a
# noted pid again. A folder it cannot remove does not fail the start.
# Usage: pipewire_server_test.sh <pipewire_server.sh>
set -euo pipefail
script=$1

scratch=$(mktemp -d)
# Another account's process must reach the stand-in program below.
chmod 755 "$scratch"
prefix=$scratch/dobrix-own-pipewire
own=$prefix-$$
stand_ins=()
cleanup() {
  local pid
  for pid in "${stand_ins[@]}"; do
    if kill -KILL "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
  done
  "$script" stop "$own" >/dev/null 2>&1 || true
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# A pid that no process has: past the largest the kernel hands out.
dead=$(($(cat /proc/sys/kernel/pid_max) + 1))

# Whether the process of that pid runs a program named "pipewire".
alive() {
  [[ $(cat "/proc/$1/comm" 2>/dev/null) == pipewire ]]
}

# A program named "pipewire" that only waits, as a process that took a noted pid again would be
# named. stand_in <variable> [command...]: starts it (through the command, when one is given)
# and puts its pid in the variable.
mkdir -p "$scratch/bin"
cp "$(command -v sleep)" "$scratch/bin/pipewire"
chmod 755 "$scratch/bin" "$scratch/bin/pipewire"
stand_in() {
  local -n pid=$1
  shift
  "$@" "$scratch/bin/pipewire" 600 </dev/null >/dev/null 2>&1 &
  pid=$!
  stand_ins+=("$pid")
  # Until it runs the program, it would not be taken for one.
  for _ in $(seq 300); do
    alive "$pid" && return 0
    sleep 0.1
  done
  return 1
}

# folder <name> <owner> <pid file content>: a folder as a start leaves it, mode 700.
folder() {
  mkdir -p "$prefix-$1/run"
  echo "$3" >"$prefix-$1/pipewire.pid"
  chmod 700 "$prefix-$1"
  chown -R "$2" "$prefix-$1"
}

me=$(id -u)
# Processes that must stay running, and the folders that must stay.
keep_running=()
keep_folders=()
# Folders of ours whose start ended: they go, and the process their pid file names now stays.
stand_in reused
folder "$dead" "$me" "$reused"                          # from a start before pids were noted
folder "$((dead + 1))" "$me" "$reused 1"                # noted, but the pid now runs another
keep_running+=("$reused")
gone_folders=("$prefix-$dead" "$prefix-$((dead + 1))")

if ((me == 0)); then
  other=$(id -u nobody)
  if stand_in theirs setpriv --reuid="$other" --regid="$(id -g nobody)" --clear-groups &&
    [[ $(awk '/^Uid:/ { print $2 }' "/proc/$theirs/status") == "$other" ]]; then
    # Another account's live run, and one of its runs that was killed: the sweep must not end its
    # process nor remove its folders, even where root could.
    folder "$theirs" "$other" "$theirs"
    folder "$((dead + 2))" "$other" "$theirs"
    keep_running+=("$theirs")
    keep_folders+=("$prefix-$theirs" "$prefix-$((dead + 2))")
  else
    fail "could not run a process as nobody (setpriv)"
  fi
else
  # An earlier run's folder that this account cannot remove.
  folder "$((dead + 2))" "$me" ""
  mkdir "$prefix-$((dead + 2))/locked"
  touch "$prefix-$((dead + 2))/locked/file"
  chmod 500 "$prefix-$((dead + 2))/locked"
  keep_folders+=("$prefix-$((dead + 2))/locked/file")
fi

if "$script" start "$own"; then
  [[ -S $own/run/pipewire-0 ]] || fail "start succeeded without its PipeWire's socket"
else
  fail "start failed beside the folders of other runs"
fi
for pid in "${keep_running[@]}"; do
  alive "$pid" || fail "the sweep ended process $pid, which is not one the folder started"
done
for path in "${keep_folders[@]}"; do
  [[ -e $path ]] || fail "the sweep removed $path"
done
for path in "${gone_folders[@]}"; do
  [[ ! -e $path ]] || fail "the sweep left $path, an ended run's folder of this account"
done

"$script" stop "$own"
[[ ! -e $own ]] || fail "stop left $own"
exit "$failed"
