#!/usr/bin/env bash
# Plays games built with the portable player in a minimal Debian 12 that has
# only what every desktop has. The first draws, writes and reads back a PNG,
# plays a WAV, writes an INI file and the registry, and saves a screenshot,
# which must equal, pixel for pixel, the one it saves on the build machine.
# The second asks for a system dialog, shows a video splash and plays a MIDI
# sound, none of which that system can do: it ends normally, with one line on
# standard error for each missing library.
# Usage: run_minimal_system_test.sh KESTREL_DEV FILES_GAME SERVICES_GAME
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/minimal_system.sh"
kestrel_dev=$1
[[ -x $kestrel_dev ]] ||
  skip "the portable player is not built ($kestrel_dev: scripts/test builds the portable preset)"
command -v compare >/dev/null || skip "ImageMagick is not installed"
minimal_system

work=$(mktemp -d)
inside=/tmp/kestrel-test.$$
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work" "${root:?}$inside"' EXIT
"$kestrel_dev" build "$2" -o "$work/files_game"
"$kestrel_dev" build "$3" -o "$work/services_game"
check_baseline "$work/files_game"

mkdir -p "$work/here/home"
(cd "$work/here" && HOME=$work/here/home SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  ../files_game) || fail "the game failed on the build machine"

mkdir -p "$root$inside/files" "$root$inside/services"
cp "$work/files_game" "$work/services_game" "$root$inside/"
in_system "$root" "$inside/files" ../files_game 2>"$work/files_errors.txt" ||
  fail "the game failed in the minimal system: $(cat "$work/files_errors.txt")"

expected=$'png 100x60\nwav 1\nini 42\nregistry Ada'
for place in "$work/here" "$root$inside/files"; do
  [[ -f $place/results.txt ]] || fail "the game wrote no results in $place"
  [[ $(cat "$place/results.txt") == "$expected" ]] ||
    fail "the game's results in $place are: $(cat "$place/results.txt")"
done
differing=$(compare -metric AE "$work/here/screenshot.png" "$root$inside/files/screenshot.png" \
  null: 2>&1) || fail "the screenshots differ in $differing pixels"

# A file of that name is all the video splash gets to see.
echo "not a video" >"$root$inside/services/clip.avi"
in_system "$root" "$inside/services" ../services_game 2>"$work/services_errors.txt" ||
  fail "the game that uses missing services failed: $(cat "$work/services_errors.txt")"
[[ $(cat "$root$inside/services/results.txt") == $'dialog []\nafter the video\nmidi 0' ]] ||
  fail "the game's results are: $(cat "$root$inside/services/results.txt")"
for line in 'libgtk-3\.so\.0 \(.*\): system dialogs are not shown' \
  'libav[a-z]+\.so\.[0-9]+ \(.*\): videos are skipped' \
  'libfluidsynth\.so\.3 \(.*\): MIDI sounds are silent'; do
  count=$(grep -Ec "^kestrel: cannot load $line\$" "$work/services_errors.txt" || true)
  [[ $count -eq 1 ]] || fail "standard error has $count lines 'kestrel: cannot load $line':
$(cat "$work/services_errors.txt")"
done
echo "played in the minimal system: $(cat "$root$inside/files/results.txt" | tr '\n' ' ')"
