#!/usr/bin/env bash
# ./test itself, run from a copy beside stand-ins for its package setup, CMake and CTest that only
# wait and write down what happened: a build that runs beside the tests at a milder priority goes
# back to ./test's own once those tests end, and every way out of ./test (a signal, or a step
# that fails where nothing expects it to) ends every build and test run it started, compilers
# started in groups of their own included. A build that has ended no longer is ./test's: a process
# that takes its group's number afterwards is neither signalled nor reniced.
# Usage: test_run_test.sh <./test> [own-pid-space]
# (own-pid-space: the cases that need a private pid space, which the test starts by itself.)
set -euo pipefail
original=$1

scratch=$(mktemp -d)
# ours <run folder> <pid>: whether that process is still one the stand-ins of the run started, and
# not one that took its pid again since: they all have the run's folder in their environment.
ours() {
  { tr '\0' '\n' <"/proc/$2/environ"; } 2>/dev/null | grep -qxF "RUN=$1"
}
# The unrelated process that the test starts itself, while it runs.
unrelated=""
cleanup() {
  local folder pid
  if [[ -n $unrelated ]]; then kill -KILL "$unrelated" 2>/dev/null || true; fi
  for folder in "$scratch"/runs/*; do
    for pid in $(cat "$folder/pids" 2>/dev/null); do
      if ours "$folder" "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    done
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# The stand-ins. Each process notes its pid, and a build beside the tests starts a compiler in a
# session of its own and passes a signal on to it, as ninja does.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
echo $$ >>"$RUN/pids"
[[ $1 == --build && $2 == build/asan ]] || exit 0
# A build that ends at once, so that its group's number is free while the tests run.
if [[ $SCENARIO == reused ]]; then
  ps -o pgid= -p $$ | tr -d ' ' >"$RUN/group"
  exit 0
fi
setsid sleep 300 </dev/null &
compiler=$!
echo "$compiler" >>"$RUN/pids"
echo "$compiler" >"$RUN/compiler"
trap 'kill -TERM $compiler 2>/dev/null; wait $compiler; exit 143' TERM
touch "$RUN/building"
# Once the tests it ran beside have ended, it and its compiler are back at ./test's priority.
if [[ $SCENARIO == priority ]]; then
  for _ in $(seq 1200); do
    [[ -e $RUN/tested ]] && break
    sleep 0.1
  done
  for _ in $(seq 600); do
    after="$(ps -o ni= -p $$) $(ps -o ni= -p "$compiler")"
    [[ $(echo $after) == "$OWN $OWN" ]] && break
    sleep 0.1
  done
  echo $after >"$RUN/nice after"
  kill -TERM "$compiler"
  wait "$compiler" || true
  exit 0
fi
wait "$compiler"
FAKE
cat >"$scratch/bin/ctest" <<'FAKE'
#!/usr/bin/env bash
echo $$ >>"$RUN/pids"
if [[ $* == *jack_server_stop* ]]; then touch "$RUN/server stopped"; exit 0; fi
# Starts no process until the test has given the ended build's group number to one of its own:
# builtins only, and a wait on a pipe that the test writes to once the tests may end.
if [[ $2 == build && $SCENARIO == reused ]]; then
  : >"$RUN/testing"
  read -r _ <"$RUN/go"
  echo "100% tests passed, 0 tests failed out of 1"
  exit 0
fi
if [[ $2 == build ]]; then
  for _ in $(seq 1200); do
    [[ -e $RUN/building ]] && break
    sleep 0.1
  done
  echo "$(ps -o ni= -p "$(cat "$RUN/compiler")")" >"$RUN/nice during"
  if [[ $SCENARIO == signal ]]; then
    touch "$RUN/testing"
    sleep 300 &
    echo $! >>"$RUN/pids"
    wait
  fi
  # A step that fails where ./test expects no failure: the log it reads the counts from is gone.
  if [[ $SCENARIO == unexpected ]]; then rm -rf build/Testing; fi
  touch "$RUN/tested"
fi
echo "100% tests passed, 0 tests failed out of 1"
FAKE
mkdir -p "$scratch/tree/scripts"
cp "$original" "$scratch/tree/test"
printf '#!/bin/sh\nexit 0\n' >"$scratch/tree/scripts/setup"
cp "$scratch/tree/scripts/setup" "$scratch/tree/scripts/fuzz-build"
chmod +x "$scratch"/bin/* "$scratch"/tree/test "$scratch"/tree/scripts/*

own=$(nice)
# Whether this account may raise a priority back: if not, ./test builds at its own throughout.
mild=$own
if nice -n 10 sh -c 'renice -n '"$own"' -p $$' >/dev/null 2>&1; then
  mild=$((own + 10 > 19 ? 19 : own + 10))
fi

# start <name> <scenario>: starts a run of the copy in a fresh tree, its pid in $run_pid.
start() {
  run=$scratch/runs/$1
  mkdir -p "$run"
  mkfifo "$run/go"
  rm -rf "$scratch/tree/build"
  # With job control, so that the run takes SIGINT as from a terminal: a background command
  # of a script ignores it otherwise.
  set -m
  (
    cd "$scratch/tree"
    export RUN=$run SCENARIO=$2 OWN=$own PATH=$scratch/bin:$PATH TMPDIR=$run CI=
    export DOBRIX_ACCOUNT_LIBRARY=$run/Library
    exec ./test </dev/null >"$run/output" 2>&1
  ) &
  run_pid=$!
  set +m
}
# finish: waits for the run and puts its exit status in $run_status.
finish() {
  run_status=0
  wait "$run_pid" || run_status=$?
}
# nothing_left <name>: every process the stand-ins started has ended.
nothing_left() {
  local pid left=""
  for pid in $(cat "$run/pids"); do
    if ours "$run" "$pid" && [[ $(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null) != Z ]]; then
      left+=" $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline"))"
    fi
  done
  [[ -z $left ]] || fail "$1: processes left running:$left"
}
summary_says() {
  grep -qF -- "$2" <(tail -n 2 "$run/output") || {
    fail "$1: the closing lines do not say \"$2\":"
    tail -n 2 "$run/output" >&2
  }
}

# within <tenths of a second> <command...>: waits until the command succeeds, at most that long.
within() {
  local limit=$1
  shift
  for _ in $(seq "$limit"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
gone() { [[ ! -e /proc/$1 ]]; }
sleeping() { [[ $(cat "/proc/$1/comm" 2>/dev/null) == sleep ]]; }
# stat_field <pid> <n>: the nth field of the process's stat after its name (1 its state, 3 its
# group, 17 its nice value), or nothing once it is gone.
stat_field() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  cut -d' ' -f"$2" <<<"$stat"
}

# The number of the group of a build that ended at once beside the tests goes to an unrelated
# process, which the test gives it in a private pid space by setting the pid before the next:
# ./test neither renices that process when the tests end nor signals it when it is stopped.
number_taken() {
  local name way code group other nice_before state
  while read -r name way code; do
    start "$name" reused
    within 1200 test -e "$run/testing" || fail "$name: the Release tests did not start"
    # The build runs beside the tests: it may note its group after they have started.
    within 1200 test -s "$run/group" || true
    group=$(cat "$run/group" 2>/dev/null) || group=""
    if [[ -z $group ]] || ! within 1200 gone "$group"; then
      fail "$name: the build beside the tests did not end (its group: \"$group\")"
      kill -TERM "$run_pid"
      finish
      continue
    fi
    # Nothing in the pid space forks meanwhile: ./test and its stand-ins wait.
    for _ in 1 2 3; do
      echo $((group - 1)) >/proc/sys/kernel/ns_last_pid
      nice -n 5 setsid sleep 1000 </dev/null >/dev/null 2>&1 &
      other=$!
      unrelated=$other
      ((other == group)) && break
      kill -KILL "$other"
      wait "$other" || true
      unrelated=""
    done
    if ((other != group)); then
      fail "$name: the unrelated process took $other, not the ended group's $group"
      kill -TERM "$run_pid"
      finish
      continue
    fi
    within 1200 sleeping "$other" || fail "$name: the unrelated process did not start"
    [[ $(stat_field "$other" 3) == "$group" ]] ||
      fail "$name: the unrelated process is not in a group $group of its own"
    nice_before=$(stat_field "$other" 17)
    case $way in
      SIGTERM) kill -TERM "$run_pid" ;;
      tests-end) echo go >"$run/go" ;;
    esac
    finish
    ((run_status == code)) || fail "$name: ./test exited with $run_status, not $code"
    state=$(stat_field "$other" 1)
    if [[ -z $state || $state == [ZX] ]]; then
      fail "$name: ./test ended the unrelated process that took the number of its ended build's group"
    elif [[ $(stat_field "$other" 17) != "$nice_before" ]]; then
      fail "$name: ./test reniced the unrelated process that took the number of its ended build's group"
    fi
    kill -KILL "$other" 2>/dev/null || true
    wait "$other" 2>/dev/null || true
    unrelated=""
    nothing_left "$name"
  done <<'CASES'
taken-end tests-end 0
taken-TERM SIGTERM 143
CASES
}
if [[ ${2:-} == own-pid-space ]]; then
  number_taken
  exit "$failed"
fi

# A run that passes: the build beside the tests, milder while they run, then at ./test's own.
start priority priority
finish
((run_status == 0)) || fail "priority: ./test exited with $run_status"
during=$(echo $(cat "$run/nice during" 2>/dev/null))
[[ $during == "$mild" ]] || fail "priority: the compiler ran beside the tests at \"$during\", not $mild"
[[ $(cat "$run/nice after" 2>/dev/null) == "$own $own" ]] ||
  fail "priority: after the tests the build and its compiler ran at \"$(cat "$run/nice after" 2>/dev/null)\", not $own"
summary_says priority "total: 3 passed, 0 failed"
nothing_left priority

# A signal to ./test alone, as a CI runner sends it, while the Release tests run beside a build.
for signal in INT:130 TERM:143 HUP:129; do
  name=${signal%:*} code=${signal#*:}
  start "$name" signal
  for _ in $(seq 1200); do
    [[ -e $run/testing ]] && break
    sleep 0.1
  done
  kill -"$name" "$run_pid"
  finish
  ((run_status == code)) || fail "SIG$name: ./test exited with $run_status, not $code"
  [[ -e $run/server\ stopped ]] || fail "SIG$name: the tree's JACK server was not stopped"
  summary_says "SIG$name" "stopped by SIG$name"
  nothing_left "SIG$name"
done

# A step that fails where no failure is expected still ends the build running beside it.
start unexpected unexpected
finish
((run_status != 0)) || fail "unexpected: ./test exited with 0"
nothing_left unexpected

# The cases that set the next pid, in a private pid space: as root, or else in a user namespace of
# this account's own where the kernel allows one. Everything in the space ends with it.
pid_space=()
for way in "-pf --mount-proc" "-rpf --mount-proc"; do
  # shellcheck disable=SC2086
  if unshare --kill-child $way sh -c 'echo 100 >/proc/sys/kernel/ns_last_pid' 2>/dev/null; then
    # shellcheck disable=SC2206
    pid_space=(unshare --kill-child $way)
    break
  fi
done
if ((${#pid_space[@]})); then
  "${pid_space[@]}" bash "${BASH_SOURCE[0]}" "$original" own-pid-space || failed=1
else
  echo "skipped: a build's group number taken by another process: no private pid space whose next"
  echo "pid this account may set (unshare -p needs root, or user namespaces that the kernel allows)"
fi

exit "$failed"
