#!/usr/bin/env bash
# How long a game takes from its start to its first window on the screen,
# under a virtual display: the median of RUNS starts, in milliseconds, and
# the largest resident size of one of them. Compares the player with other
# runners started the same way.
# Usage: time_to_window.sh RUNS COMMAND [ARGUMENT...]
set -euo pipefail

runs=$1
shift
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null ||
  { echo "time_to_window: needs xvfb-run and xdotool" >&2; exit 1; }

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  runs=$1
  shift
  times=()
  windowless=0
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    game=$!
    # The display is new: any window on it is the game. A start that
    # shows nothing within 30 s is counted apart.
    until xdotool search --onlyvisible --name . >/dev/null 2>&1 ||
      (($(date +%s%N) - start > 30000000000)); do
      sleep 0.005
    done
    elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
    if ((elapsed < 30000)); then times+=($elapsed); else windowless=$((windowless + 1)); fi
    peak=$(awk "/VmHWM/ {print \$2}" "/proc/$game/status" 2>/dev/null || echo 0)
    kill -KILL "$game" 2>/dev/null
    wait "$game" 2>/dev/null || true
    # The next start must not find this window.
    for _ in $(seq 500); do
      xdotool search --onlyvisible --name . >/dev/null 2>&1 || break
      sleep 0.01
    done
  done
  sorted=($(printf "%s\n" "${times[@]}" | sort -n))
  echo "median ${sorted[$((${#sorted[@]} / 2))]} ms to the first window (of ${times[*]};" \
    "$windowless without a window in 30 s); resident peak at the window ${peak} kB"
' time_to_window "$runs" "$@"
