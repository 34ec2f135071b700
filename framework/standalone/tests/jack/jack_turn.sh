#!/usr/bin/env bash
# Runs a command that opens JACK clients while no other such command of this account runs, from
# any build tree: the JACK tests of two trees (each with a server of its own) take turns.
# libjack names a client's notification socket /dev/shm/jack_<client>_<uid>_0 whatever server
# the client joins, and binds it after removing a file of that name, so two clients of one name
# opening on two servers at once take each other's socket and one of them fails. Some names are
# the same in every process: RtAudio's device probes ("RtApiJackCount", "RtApiJackInfo"), the
# program's own client, jack_wait and jack_lsp. Listing a test binary's tests opens no client
# and takes no turn, so that a build never waits for tests; a command already in its turn (a
# test starting a server of its own) does not wait for itself. flock holds the lock and the
# command runs without it (-o): a server that the command leaves running must not keep the turn.
# Usage: jack_turn.sh <command> [<argument>...]
set -euo pipefail
if [[ -n ${DOBRIX_JACK_TURN:-} || " $* " == *" --gtest_list_tests "* ]]; then
  exec "$@"
fi
export DOBRIX_JACK_TURN=1
exec flock -o "/dev/shm/dobrix-jack-turn-$(id -u).lock" "$@"
