# Shared by the tests that play a portable player in a minimal Debian 12, a
# system with only what every desktop has, read with `source`.

# The baseline: the libraries a built game may need when it starts.
baseline_libraries='^(libc\.so\.6|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux-x86-64\.so\.2|libGL\.so\.1|libEGL\.so\.1|libX11\.so\.6)$'

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

skip() {
  echo "skipped: $*"
  exit 77
}

# minimal_system: $root is the minimal system, made once with mmdebstrap into
# a cache folder outside the tree and kept for later runs. Skips where the
# tool is missing or cannot reach the package registry.
minimal_system() {
  local cache=${KESTREL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrel}
  root=$cache/bookworm-min
  mkdir -p "$cache"
  command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed"
  [[ $(id -u) -eq 0 ]] || skip "playing in a minimal system with chroot needs root"
  # The tests share the system; the first to need it makes it.
  exec {lock}>"$cache/bookworm-min.lock"
  flock "$lock"
  if [[ ! -d $root ]]; then
    echo "making the minimal system in $root (once, a few minutes)"
    rm -rf "$root.tmp"
    if ! mmdebstrap --quiet --variant=minbase \
      --include=libgl1,libegl1,libgl1-mesa-dri,libx11-6,libasound2,libpulse0 \
      bookworm "$root.tmp" >"$cache/bookworm-min.log" 2>&1; then
      rm -rf "$root.tmp"
      skip "mmdebstrap cannot reach the Debian package registry (see $cache/bookworm-min.log)"
    fi
    mv "$root.tmp" "$root"
  fi
  flock -u "$lock"
}

# in_system ROOT FOLDER COMMAND...: runs the command in the system at ROOT as
# a player would, in FOLDER (a path inside it), with SDL's off-screen video
# and dummy audio and a home of its own. The system's /proc is mounted for
# the run in a mount namespace of its own, so nothing stays mounted.
in_system() {
  local system=$1 folder=$2
  shift 2
  unshare --mount --propagation private bash -c '
    system=$1 folder=$2
    shift 2
    mount -t proc proc "$system/proc"
    exec chroot "$system" /usr/bin/env -i PATH=/usr/bin:/bin HOME="$folder/home" \
      SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LANG=C.UTF-8 \
      /bin/sh -c "mkdir -p \"\$HOME\" && cd \"$folder\" && exec \"\$@\"" sh "$@"
  ' in_system "$system" "$folder" "$@"
}

# check_baseline FILE: every library the executable names is in the baseline.
check_baseline() {
  local needed
  needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  while read -r library; do
    [[ -z $library || $library =~ $baseline_libraries ]] ||
      fail "$(basename "$1") needs $library, which a player's desktop may lack"
  done <<<"$needed"
}
