# Shared by the installation tests. Every program runs under timeout, so that no wait on it
# can hang: a SIGTERM to the timeout reaches the program, and its status comes back. In the
# foreground mode timeout passes a signal on once; otherwise it sends it to its whole group
# as well, and a second SIGTERM may end the program while it is quitting.
# shellcheck shell=bash

# How long any one program may live before it is stopped for good.
readonly lifetime=60

fail() {
  echo "$*" >&2
  exit 1
}

# Polls COMMAND... ten times a second for at most SECONDS seconds.
wait_for() {
  local tries=$(($1 * 10))
  shift
  until "$@"; do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
}

# Starts COMMAND... in DIRECTORY in the background, bounded in time; its pid is in $started.
start_in() {
  local directory=$1
  shift
  (cd "$directory" && exec timeout --foreground --kill-after=5 "$lifetime" "$@") &
  # shellcheck disable=SC2034 # read by the scripts that source this file
  started=$!
}

# Stops what start_in started (pid) as the desktop does, and returns its exit status.
stop() {
  kill -TERM "$1"
  wait "$1"
}
