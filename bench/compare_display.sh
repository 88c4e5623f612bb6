# Where both frame-rate comparisons draw, read with `source` before the
# script changes folder. By default a real window on a virtual X display:
# players always see their window, and off screen the copy of each frame into
# the window is left out. With --offscreen, SDL's offscreen driver. The other
# argument, if any, is the build folder, left in build_dir.
offscreen=0
build_dir=
for argument in "$@"; do
  case $argument in
    --offscreen) offscreen=1 ;;
    *) build_dir=$argument ;;
  esac
done
if ((offscreen)); then
  export SDL_VIDEODRIVER=offscreen
  echo "drawing off screen (SDL's offscreen driver)"
else
  if [[ -z ${COMPARE_ON_XVFB:-} ]]; then
    command -v xvfb-run >/dev/null ||
      { echo "compare: xvfb-run is not installed (or use --offscreen)" >&2; exit 1; }
    COMPARE_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
  fi
  export SDL_VIDEODRIVER=x11
  echo "drawing in a real window (x11 on Xvfb, display $DISPLAY)"
fi
