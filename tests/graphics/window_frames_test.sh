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

source "$(dirname "${BASH_SOURCE[0]}")/../dialogs/window_test.sh"
require xvfb-run xdotool import compare
copy_project "$1" "$2"
mkdir "$work/offscreen"
(cd "$work/offscreen" &&
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$KESTREL_DEV" run ../game --draw --real-time >output.txt 2>&1) ||
  { cat "$work/offscreen/output.txt" >&2; exit 1; }

play_in_xvfb <<'PLAY'
start_game
# The game names its window "shown" once it has stopped drawing.
window=$(wait_for_window 30 '^shown$')
[[ -n $window ]] || fail "the game never showed its last frame"
import -window "$window" window.png
wait "$game" || fail "the game ended with a failure"
PLAY

diff -u "$work/offscreen/output.txt" "$work/output.txt"
# Pixels that differ at all.
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
[[ $(differing "$work/offscreen/shown.png" "$work/shown.png") == 0 ]] ||
  { echo "screen_save in the window saved another picture than off screen" >&2; exit 1; }
[[ $(differing "$work/shown.png" "$work/window.png") == 0 ]] ||
  { echo "the window shows another picture than the game saved" >&2; exit 1; }
echo "the window showed and read back the pixels drawn off screen"
