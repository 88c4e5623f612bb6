#!/usr/bin/env bash
# Installs Kestrel's Debian package with apt in a copy of the minimal Debian
# 12, and makes, plays and builds a new game there with the installed
# kestrel-dev: nothing of the build tree is needed.
# Usage: run_installed_package_test.sh PACKAGE
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/minimal_system.sh"
package=$1
[[ -f $package ]] ||
  skip "the Debian package is not made ($package: scripts/test makes it with cpack)"
minimal_system

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
system=$work/system
cp -a "$root" "$system"
cp "$package" "$system/tmp/kestrel.deb"
in_system "$system" /tmp apt-get install -y -q --no-install-recommends ./kestrel.deb \
  >"$work/install.txt" 2>&1 || fail "apt cannot install the package: $(cat "$work/install.txt")"
for file in /usr/bin/kestrel /usr/bin/kestrel-dev /usr/share/man/man1/kestrel.1.gz \
  /usr/share/man/man1/kestrel-dev.1.gz /usr/share/doc/kestrel/README.md; do
  [[ -e $system$file ]] || fail "the package installed no $file"
done

mkdir -p "$system/tmp/maker"
in_system "$system" /tmp/maker sh -c '
  set -e
  kestrel-dev new mygame
  kestrel-dev run mygame --headless --frames 30
  kestrel-dev build mygame -o mygame.run
  kestrel-dev run mygame.run --headless --frames 30
' >"$work/maker.txt" 2>&1 || fail "making a game with the installed tool failed: $(cat "$work/maker.txt")"
[[ -x $system/tmp/maker/mygame.run ]] || fail "kestrel-dev build made no game"
check_baseline "$system/tmp/maker/mygame.run"
echo "installed and made a game in the minimal system"
