#!/usr/bin/env bash
# Starts or stops the private JACK server (dummy driver, no sound card needed) that the audio
# tests of one build tree play into. Usage: jack_server.sh start|stop <server name> <folder>
set -euo pipefail
action=$1
name=$2
dir=$3
pidfile=$dir/jackd.pid
log=$dir/jackd.log

stop_server() {
  [[ -f $pidfile ]] || return 0
  local pid
  pid=$(cat "$pidfile")
  rm -f "$pidfile"
  # Only our own server: the pid must still be a jackd serving this name.
  if [[ -r /proc/$pid/cmdline ]] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "-n $name "; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || return 0
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
}

case $action in
  start)
    mkdir -p "$dir"
    stop_server # one left over by an interrupted run
    # Its own session and no inherited output, so that the test runner does not wait for it.
    setsid jackd -n "$name" --no-realtime -d dummy -r 48000 -p 256 >"$log" 2>&1 </dev/null &
    echo $! >"$pidfile"
    if jack_wait -s "$name" -w -t 10 >/dev/null 2>&1 &&
      [[ $(jack_wait -s "$name" -c 2>/dev/null) == running ]]; then
      exit 0
    fi
    echo "jack_server: jackd '$name' did not answer; its log:" >&2
    cat "$log" >&2
    stop_server
    exit 1
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 start|stop <server name> <folder>" >&2
    exit 2
    ;;
esac
