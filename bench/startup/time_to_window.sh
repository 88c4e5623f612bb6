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
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    game=$!
    # A start that shows nothing within 30 s counts as 30 s.
    for _ in $(seq 3000); do
      xdotool search --onlyvisible --pid "$game" >/dev/null 2>&1 && break
      sleep 0.01
    done
    times+=($(( ($(date +%s%N) - start) / 1000000 )))
    peak=$(awk "/VmHWM/ {print \$2}" "/proc/$game/status" 2>/dev/null || echo 0)
    kill "$game" 2>/dev/null
    wait "$game" 2>/dev/null || true
  done
  sorted=($(printf "%s\n" "${times[@]}" | sort -n))
  echo "median ${sorted[$((runs / 2))]} ms to the first window (of ${times[*]}); resident peak at the window ${peak} kB"
' time_to_window "$runs" "$@"
