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
# exports DISPLAY for it. Usage: start_xvfb FOLDER SCREEN
start_xvfb() {
  local folder=$1 screen=$2
  # Xvfb picks a free display itself and writes its number once it accepts connections.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$folder/display" \
    2>"$folder/xvfb.log" &
  pids+=($!)
  wait_until grep -qs '^[0-9]*$' "$folder/display" || fail "Xvfb did not start" "$folder/xvfb.log"
  DISPLAY=":$(head -n 1 "$folder/display")"
  export DISPLAY
  # A client's connection is what the window manager and the programs need; the number alone
  # has been seen to come before a window manager could connect, under load.
  answers() { xprop -root _NET_SUPPORTED >/dev/null 2>&1; }
  wait_until answers || fail "Xvfb on $DISPLAY does not answer" "$folder/xvfb.log"
}
