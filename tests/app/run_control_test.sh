#!/usr/bin/env bash
# How a run is paced, stopped and ended: a plain run waits between steps
# (off screen where there is no display), --timeout stops even a step that
# never ends at its place, Ctrl+C and a request to end stop any run within a
# second, and the exit status tells whether the game made reports.
# Usage: run_control_test.sh KESTREL_DEV KESTREL TESTS_APP_FOLDER
set -euo pipefail

tool=$1
player=$2
fixture=$3/run_control
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "$*" >&2; exit 1; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# game NAME [CODE]: a copy of the fixture whose step also runs CODE.
game() {
  cp -r "$fixture" "$1"
  [[ $# -lt 2 ]] || printf '%s\n' "$2" >>"$1/objects/obj_control/step.ks"
}
# expect STATUS NAME COMMAND...: runs the command with its output in NAME.out
# and NAME.err, and fails unless it ends with STATUS.
expect() {
  local wanted=$1 name=$2 s=0
  shift 2
  "$@" >"$name.out" 2>"$name.err" || s=$?
  [[ $s == "$wanted" ]] || fail "$*: status $s, not $wanted: $(cat "$name.err")"
}

game plain
game endless 'if (steps == 3) { while (true) { spins += 1; } }'
game faulty 'if (steps == 2) { x = never_set; }'

# Without a display a plain run says so in one line and plays off screen at
# the room's speed: 45 steps of a speed-30 room take 1.5 seconds.
start=$(now_ms)
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$tool" run plain --frames 45 \
  >paced.out 2>paced.err || fail "the paced run failed: $(cat paced.err)"
took=$(($(now_ms) - start))
((took >= 1400)) || fail "45 steps at speed 30 took only $took ms"
grep -q '^kestrel-dev run: no display: playing off screen' paced.err ||
  fail "no word of the missing display: $(cat paced.err)"
[[ $(wc -l <paced.err) == 1 ]] || fail "more than one line without a display: $(cat paced.err)"
grep -qx "step 45" paced.out || fail "the paced run stopped early: $(tail -1 paced.out)"
# At a real window on a display (Xvfb, where it is installed) a plain run is
# paced the same, and says nothing of displays.
if command -v xvfb-run >/dev/null; then
  cat >windowed.sh <<'WINDOWED'
#!/usr/bin/env bash
start=$(($(date +%s%N) / 1000000))
SDL_VIDEODRIVER=x11 "$1" run plain --frames 45 >windowed.out 2>windowed.err || exit 1
echo $(($(date +%s%N) / 1000000 - start))
WINDOWED
  chmod +x windowed.sh
  # The toolkits' caches live as long as the process; they are not the game's leaks.
  took=$(ASAN_OPTIONS=detect_leaks=0 xvfb-run -a ./windowed.sh "$tool") ||
    fail "the windowed run failed: $(cat windowed.err)"
  ((took >= 1400)) || fail "45 steps at a window took only $took ms"
  if grep -q 'no display' windowed.err; then fail "the windowed run found no display"; fi
fi
# Headless runs stay unpaced: 300 steps are far less than their 10 seconds.
start=$(now_ms)
"$tool" run plain --headless --frames 300 >/dev/null
took=$(($(now_ms) - start))
((took < 6000)) || fail "300 headless steps took $took ms: they waited"

# Memory stays as it is from step 600 to step 6000, drawn off screen or
# headless. (The sanitizer's quarantine of freed memory would grow alike.)
# peak_rss COMMAND...: the command's highest resident memory in kB.
peak_rss() {
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f %M -o peak.txt "$@" >/dev/null 2>&1 || true
    tail -1 peak.txt
    return
  fi
  "$@" >/dev/null 2>&1 &
  local pid=$! peak=0 now
  while kill -0 "$pid" 2>/dev/null; do
    now=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || true
    [[ -z $now ]] || peak=$now
    sleep 0.05
  done
  wait "$pid" || true
  echo "$peak"
}
for mode in --draw --headless; do
  short=$(ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 \
    peak_rss "$tool" run plain "$mode" --frames 600)
  long=$(ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 \
    peak_rss "$tool" run plain "$mode" --frames 6000)
  ((long - short < 4096)) || fail "$mode: $short kB after 600 steps, $long kB after 6000"
done

# Exit statuses: 0 without reports, 1 with any; --stop-on-error ends at the first.
expect 0 clean "$tool" run plain --headless --frames 5
expect 1 faulty "$tool" run faulty --headless --frames 5
grep -qx "step 5" faulty.out || fail "the game did not play on after its report"
expect 1 stopped "$tool" run faulty --headless --frames 5 --stop-on-error
[[ $(grep -c '^ERROR in' stopped.err) == 1 ]] || fail "--stop-on-error: $(cat stopped.err)"
if grep -qx "step 3" stopped.out; then fail "--stop-on-error played on"; fi
"$tool" run --help | grep -q "^Exit status:" || fail "run --help does not tell the exit statuses"

# The watchdog: a step that never ends is stopped at its place, status 3.
start=$(now_ms)
expect 3 endless "$tool" run endless --headless --timeout 2
took=$(($(now_ms) - start))
((took < 6000)) || fail "--timeout 2 took $took ms"
grep -q "^endless/objects/obj_control/step.ks:4:[0-9]*: The run's time limit" endless.err ||
  fail "the endless step has no place: $(cat endless.err)"
grep -q "Step Event" endless.err || fail "the endless step's event is not named"
grep -q "stopped: the run took its --timeout of 2 seconds" endless.err ||
  fail "the timeout is not told: $(cat endless.err)"
# A game that plays on is stopped by the timeout too.
expect 3 long "$tool" run plain --headless --timeout 1
printf 'while (true) { n = 1; }\n' >endless.ks
expect 3 eval "$tool" eval endless.ks --timeout 1

# Ctrl+C and a request to end stop a run within a second, also in the middle
# of a step that never ends, and so they do the player program.
# stops SIGNAL STATUS COMMAND...: the command, stopped after a second.
stops() {
  local signal=$1 expected=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 1.5
  local start
  start=$(now_ms)
  kill "-$signal" "$pid"
  local s=0
  wait "$pid" || s=$?
  local took=$(($(now_ms) - start))
  [[ $s == "$expected" ]] || fail "$*: SIG$signal gave status $s"
  ((took < 1000)) || fail "$*: SIG$signal took $took ms"
}
stops INT 130 "$tool" run plain --headless
stops TERM 143 "$tool" run plain --headless
stops INT 130 "$tool" run endless --headless
stops TERM 143 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$tool" run plain
stops TERM 143 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$player" plain
stops INT 130 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$player" endless

echo "runs are paced, stopped and ended as they should be"
