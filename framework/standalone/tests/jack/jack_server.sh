#!/usr/bin/env bash
# Starts or stops the private JACK server (dummy driver, no sound card needed) that the audio
# tests of one build tree play into. Usage: jack_server.sh start|stop|kill|pause|resume <server name>
# <folder>. "stop" ends the server cleanly (SIGTERM); "kill" ends it as a crash would (SIGKILL);
# "pause" freezes it (SIGSTOP) as a stuck server, and "resume" lets it go on (SIGCONT).
set -euo pipefail
action=$1
name=$2
dir=$3
pidfile=$dir/jackd.pid
log=$dir/jackd.log

stop_server() {
  local signal=${1:-TERM}
  [[ -f $pidfile ]] || return 0
  local pid
  pid=$(cat "$pidfile")
  rm -f "$pidfile"
  # Only our own server: the pid must still be a jackd serving this name.
  if [[ -r /proc/$pid/cmdline ]] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "-n $name "; then
    kill "-$signal" "$pid" 2>/dev/null || true
    # A loaded machine can take seconds to close the server's clients; a killed server keeps
    # its registry entry.
    for _ in $(seq 200); do
      kill -0 "$pid" 2>/dev/null || return 0
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
}

# Sends a signal to our own server, which keeps running.
signal_server() {
  [[ -f $pidfile ]] || return 1
  local pid
  pid=$(cat "$pidfile")
  [[ -r /proc/$pid/cmdline ]] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "-n $name " &&
    kill "-$1" "$pid"
}

# Real-time scheduling where the account may use it: on a loaded machine a server without it
# falls behind, drops the time it lost (its frames then run slower than the clock), and a client
# that misses a cycle never sees the MIDI written in it, so a note sent then is never played.
realtime_flag() {
  if chrt -f 1 true 2>/dev/null; then
    echo --realtime
  else
    echo --no-realtime
  fi
}

# Starts the server; status 0 once it answers. JACK_SERVER_VERBOSE=1 has it log what it does
# with its clients (jackd -v); JACK_SERVER_TIMEOUT sets its client timeout in ms (jackd -t);
# JACK_SERVER_PLAYBACK and JACK_SERVER_CAPTURE set the numbers of playback and capture ports of
# its "system" client (dummy -P and -C).
start_server() {
  local options=(-n "$name" "$(realtime_flag)")
  [[ ${JACK_SERVER_VERBOSE:-0} == 1 ]] && options+=(-v)
  [[ -n ${JACK_SERVER_TIMEOUT:-} ]] && options+=(-t "$JACK_SERVER_TIMEOUT")
  local driver=(-r 48000 -p 256)
  [[ -n ${JACK_SERVER_PLAYBACK:-} ]] && driver+=(-P "$JACK_SERVER_PLAYBACK")
  [[ -n ${JACK_SERVER_CAPTURE:-} ]] && driver+=(-C "$JACK_SERVER_CAPTURE")
  # Its own session and no inherited output, so that the test runner does not wait for it.
  setsid jackd "${options[@]}" -d dummy "${driver[@]}" >"$log" 2>&1 </dev/null &
  echo $! >"$pidfile"
  # (The clients of a verbose server print its log lines too.)
  jack_wait -s "$name" -w -t 10 >/dev/null 2>&1 &&
    jack_wait -s "$name" -c 2>/dev/null | grep -qx running
}

# JACK's server registry has eight entries and frees one only when a server of the same name
# starts again or exits cleanly: servers killed in earlier runs of other build trees (each names
# its servers apart) fill it, and then no server starts ("Too many servers already active").
# With no jackd running on the machine every entry is stale, and the registry can go.
registry=/dev/shm/jack-shm-registry
jackd_running() {
  local comm
  for comm in /proc/[0-9]*/comm; do
    [[ $(cat "$comm" 2>/dev/null) == jackd ]] && return 0
  done
  return 1
}
registry_stale() {
  grep -q "Too many servers already active" "$log" && ! jackd_running
}

case $action in
  start)
    mkdir -p "$dir"
    stop_server # one left over by an interrupted run
    if start_server; then
      exit 0
    fi
    if registry_stale; then
      stop_server
      echo "jack_server: removing the stale server registry $registry" >&2
      rm -f "$registry"
      if start_server; then
        exit 0
      fi
    fi
    echo "jack_server: jackd '$name' did not answer; its log:" >&2
    cat "$log" >&2
    stop_server
    exit 1
    ;;
  stop)
    stop_server
    ;;
  kill)
    stop_server KILL
    ;;
  pause)
    signal_server STOP
    ;;
  resume)
    signal_server CONT
    ;;
  *)
    echo "usage: $0 start|stop|kill|pause|resume <server name> <folder>" >&2
    exit 2
    ;;
esac
