#!/usr/bin/env bash
# ./test itself, run from a copy beside stand-ins for its package setup, CMake and CTest that only
# wait and write down what happened: a build that runs beside the tests at a milder priority goes
# back to ./test's own once those tests end, and every way out of ./test (a signal, or a step
# that fails where nothing expects it to) ends every build and test run it started, compilers
# started in groups of their own included.
# Usage: test_run_test.sh <./test>
set -euo pipefail
original=$1

scratch=$(mktemp -d)
# ours <run folder> <pid>: whether that process is still one the stand-ins of the run started, and
# not one that took its pid again since: they all have the run's folder in their environment.
ours() {
  { tr '\0' '\n' <"/proc/$2/environ"; } 2>/dev/null | grep -qxF "RUN=$1"
}
cleanup() {
  local folder pid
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

exit "$failed"
