#!/usr/bin/env bash
# In a real window on a virtual X display the region can be the window's own
# back buffer; the game must see and show the same pixels as off screen. The
# project's rooms clear each frame, or (the middle one) keep every earlier
# frame. Played off screen and in the window, the game reads the same pixels
# with draw_getpixel in every step, saves the same picture with screen_save,
# and the window shows that picture. Skipped (exit 77) when the X tools are
# missing.
# Usage: window_frames_test.sh KESTREL_DEV PROJECT
set -euo pipefail

tool=$(realpath "$1")
project=$(realpath "$2")
for needed in xvfb-run Xvfb xdotool import compare; do
  if ! command -v "$needed" >/dev/null; then
    echo "skipped: $needed is not installed"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/offscreen" "$work/window"
export SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0

(cd "$work/offscreen" && SDL_VIDEODRIVER=offscreen "$tool" run "$project" >output.txt 2>errors.txt) ||
  { cat "$work/offscreen/errors.txt" >&2; exit 1; }

cat >"$work/play.sh" <<'SCRIPT'
set -uo pipefail
tool=$1
project=$2
cd "$3"
SDL_VIDEODRIVER=x11 "$tool" run "$project" --real-time >output.txt 2>errors.txt &
pid=$!
# The game names its window "shown" once it has stopped drawing.
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^shown$' | head -1)
[[ -n $window ]] || { echo "the game never showed its last frame" >&2; kill "$pid"; exit 1; }
import -window "$window" window.png
wait "$pid" || { echo "the game exited with status $?: $(cat errors.txt)" >&2; exit 1; }
SCRIPT
xvfb-run -a -s '-screen 0 1024x768x24' bash "$work/play.sh" "$tool" "$project" "$work/window"

diff -u "$work/offscreen/output.txt" "$work/window/output.txt"
# Pixels that differ at all.
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
[[ $(differing "$work/offscreen/shown.png" "$work/window/shown.png") == 0 ]] ||
  { echo "screen_save in the window saved another picture than off screen" >&2; exit 1; }
[[ $(differing "$work/window/shown.png" "$work/window/window.png") == 0 ]] ||
  { echo "the window shows another picture than the game saved" >&2; exit 1; }
echo "the window showed and read back the pixels drawn off screen"
