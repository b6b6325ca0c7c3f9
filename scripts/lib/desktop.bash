# Shared by the scripts that run the programs on a display of their own (scripts/demo,
# tests/desktop/run-desktop, tests/desktop/run-wayland): waiting for what they start, a
# virtual X server, and stopping it all when the script ends, however it ends.
# shellcheck shell=bash

# How long anything started may take to be ready.
readonly start_seconds=10

# What the script started in the background, in order, and a folder of its own (optional):
# both go when the script ends.
pids=()
scratch=

# Last started, first stopped: a program ends before what it depends on.
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  if [[ -n $scratch ]]; then
    rm -rf "$scratch"
  fi
}
trap cleanup EXIT

# Ends the script with MESSAGE and, when given, the LOG of what failed.
# Usage: fail MESSAGE [LOG]
fail() {
  echo "${0##*/}: $1" >&2
  if [[ -n ${2:-} ]]; then
    cat "$2" >&2
  fi
  exit 1
}

# Fails the run when a tool is missing, rather than skipping what needs it.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing; scripts/install-deps installs it"
  done
}

# Polls COMMAND... until it holds, for at most start_seconds.
wait_until() {
  local end=$((SECONDS + start_seconds))
  until "$@"; do
    if ((SECONDS >= end)); then
      return 1
    fi
    sleep 0.1
  done
}

# Starts Xvfb with a screen of SCREEN (WIDTHxHEIGHTxDEPTH), keeping its files in FOLDER, and
# exports DISPLAY and XAUTHORITY for it. Usage: start_xvfb FOLDER SCREEN
# The display number is picked at random from a wide range rather than the lowest free one,
# and the cookie only this server knows makes sure the answer waited for comes from it, not
# from the server of another run that had the number last. Without -noreset the server resets
# when its last client leaves, and refuses connections meanwhile: the client that checks
# whether it answers would leave the next one facing a closed door.
start_xvfb() {
  local folder=$1 screen=$2 attempt number cookie server
  export XAUTHORITY=$folder/xauthority
  : >"$XAUTHORITY"
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  for attempt in 1 2 3 4 5; do
    number=$((100 + RANDOM % 900))
    xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
    Xvfb ":$number" -auth "$XAUTHORITY" -noreset -screen 0 "$screen" -nolisten tcp \
      2>"$folder/xvfb.log" &
    server=$!
    export DISPLAY=:$number
    # Until it answers; a server that ends found its number taken.
    local end=$((SECONDS + start_seconds))
    while kill -0 "$server" 2>/dev/null && ((SECONDS < end)); do
      if xprop -root _NET_SUPPORTED >/dev/null 2>&1; then
        pids+=("$server")
        return
      fi
      sleep 0.1
    done
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  done
  fail "Xvfb did not start" "$folder/xvfb.log"
}
