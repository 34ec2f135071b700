#!/usr/bin/env bash
# Starts or stops a private PipeWire (its own session and system buses, WirePlumber and a null
# sink named dbx-null, no devices) for the tests that run JACK programs on PipeWire's libjack.
# The system bus is there as on every desktop: a client that may not raise its own priority
# connects to it from PipeWire's real-time module, looking for RTKit, and keeps the connection.
# Usage: pipewire_server.sh start|restart|stop <folder>
# Everything lives under <folder>: the runtime folder (sockets), and the home, settings and
# state folders WirePlumber writes to, so that nothing reaches the account's own PipeWire, bus
# or settings. A client joins with the variables of `env.sh` there. "restart" ends PipeWire and
# WirePlumber (SIGTERM, as `systemctl --user restart pipewire` or a package update does) and
# starts them and the null sink again on the same bus. "stop" ends what "start" started, by pid
# and start time, and removes the folder.
set -euo pipefail
action=$1
dir=$2
run=$dir/run

# When a process started, in clock ticks since boot (field 22 of its stat, counted after the
# name, which may hold spaces): with its pid, it names one process for good.
start_time() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  cut -d' ' -f20 <<<"$stat"
}

# Notes in <folder>/<name>.pid the process a start started: its pid and start time.
note() {
  echo "$2 $(start_time "$2")" >"$dir/$1.pid"
}

# Whether the process noted in <folder>/<name>.pid still runs: the same pid, started at the
# same time, of the running account. A pid used again since, by this account or another, is
# not ours.
still_ours() {
  local pid=$1 started=$2
  [[ $pid =~ ^[0-9]+$ && -n $started ]] || return 1
  [[ $(start_time "$pid") == "$started" ]] &&
    [[ $(awk '/^Uid:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) == "$(id -u)" ]]
}

# Our own process only: the one noted in <folder>/<name>.pid, if it still runs.
stop_one() {
  local pidfile=$2/$1.pid pid started
  [[ -f $pidfile ]] || return 0
  read -r pid started <"$pidfile" || true
  rm -f "$pidfile"
  still_ours "$pid" "$started" || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    still_ours "$pid" "$started" || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

# Ends what a start in the folder started, and removes the folder.
stop_all() {
  local folder=$1
  stop_one wireplumber "$folder"
  stop_one pipewire "$folder"
  stop_one dbus-daemon "$folder"
  stop_one system-bus "$folder"
  rm -rf "$folder"
}

# The environment every process of this PipeWire runs with: its folders and its two buses (the
# machine's stay out of reach), and the server's socket under its default name, as on a desktop.
environment() {
  cat <<EOF
export HOME='$dir/home'
export XDG_CONFIG_HOME='$dir/config'
export XDG_STATE_HOME='$dir/state'
export XDG_DATA_HOME='$dir/data'
export XDG_RUNTIME_DIR='$run'
export PIPEWIRE_RUNTIME_DIR='$run'
unset PIPEWIRE_REMOTE
export DBUS_SESSION_BUS_ADDRESS='unix:path=$run/bus'
export DBUS_SYSTEM_BUS_ADDRESS='unix:path=$dir/system/system_bus_socket'
EOF
}

# WirePlumber looks for no sound cards, cameras nor Bluetooth: the null sink is all there is.
no_devices() {
  mkdir -p "$dir/config/wireplumber/main.lua.d" "$dir/config/wireplumber/bluetooth.lua.d"
  cat >"$dir/config/wireplumber/main.lua.d/51-no-devices.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
EOF
  echo 'bluez_monitor.enabled = false' >"$dir/config/wireplumber/bluetooth.lua.d/51-no-devices.lua"
}

# Waits (at most `limit` tenths of a second) until the command succeeds.
within() {
  local limit=$1
  shift
  for _ in $(seq "$limit"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

sink_listed() {
  timeout 10 pw-jack jack_lsp 2>/dev/null | grep -qx 'dbx-null:playback_FL'
}

start() {
  mkdir -p "$run" "$dir/home" "$dir/state" "$dir/data"
  chmod 700 "$dir" "$run"
  # The test process the folder is named after, when it runs: while it does, the folder is not
  # an orphan.
  local test_pid=${dir##*-}
  if [[ $test_pid =~ ^[0-9]+$ ]] && start_time "$test_pid" >/dev/null; then
    note test "$test_pid"
  fi
  no_devices
  environment >"$dir/env.sh"
  # shellcheck disable=SC1091
  source "$dir/env.sh"
  local bus
  bus=$(dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nosyslog --fork \
    --print-pid </dev/null)
  note dbus-daemon "$bus"
  # A bus daemon of the session's kind, which lets any client of the account in; no RTKit is on it.
  mkdir -p "$dir/system"
  bus=$(dbus-daemon --session --address="$DBUS_SYSTEM_BUS_ADDRESS" --nosyslog --fork \
    --print-pid </dev/null)
  note system-bus "$bus"
  start_sound
}

# PipeWire, WirePlumber and the null sink, on the bus already there.
start_sound() {
  # Their own sessions and no inherited output, so that the test runner does not wait for them.
  setsid pipewire >>"$dir/pipewire.log" 2>&1 </dev/null &
  note pipewire $!
  within 300 test -S "$run/pipewire-0" || return 1
  setsid wireplumber >>"$dir/wireplumber.log" 2>&1 </dev/null &
  note wireplumber $!
  within 300 timeout 10 pw-cli create-node adapter '{ factory.name=support.null-audio-sink
    node.name=dbx-null media.class=Audio/Sink object.linger=true audio.position=[FL FR] }' \
    >/dev/null 2>&1 || return 1
  within 600 sink_listed
}

# The PipeWires of runs interrupted before they stopped theirs: a folder of the running account
# named after a test process (<prefix>-<pid>) that has ended. Other accounts' folders, live or
# not, are theirs to sweep; a folder that cannot be removed stays, and the start goes on.
stop_orphans() {
  local other pid started
  for other in "${dir%-*}"-*; do
    pid=${other##*-}
    [[ -d $other && ! -L $other && -O $other && $pid =~ ^[0-9]+$ && $other != "$dir" ]] || continue
    # The test process is the one of that pid only if it started when the folder noted.
    if [[ -f $other/test.pid ]]; then
      read -r _ started <"$other/test.pid" || true
      [[ -n $started && $(start_time "$pid") == "$started" ]] && continue
    elif kill -0 "$pid" 2>/dev/null; then
      continue
    fi
    stop_all "$other" 2>/dev/null ||
      echo "pipewire_server: left $other, which cannot be removed" >&2
  done
}

case $action in
  start)
    stop_all "$dir" # one left over by an interrupted run
    stop_orphans
    if start; then
      exit 0
    fi
    echo "pipewire_server: the private PipeWire did not come up; its logs:" >&2
    cat "$dir"/*.log >&2 || true
    stop_all "$dir"
    exit 1
    ;;
  restart)
    [[ -f $dir/env.sh ]] || exit 1
    # shellcheck disable=SC1091
    source "$dir/env.sh"
    stop_one wireplumber "$dir"
    stop_one pipewire "$dir"
    if start_sound; then
      exit 0
    fi
    echo "pipewire_server: the private PipeWire did not come back; its logs:" >&2
    cat "$dir"/*.log >&2 || true
    exit 1
    ;;
  stop)
    stop_all "$dir"
    ;;
  *)
    echo "usage: $0 start|restart|stop <folder>" >&2
    exit 2
    ;;
esac
