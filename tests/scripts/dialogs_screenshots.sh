#!/usr/bin/env bash
# The setup dialog's pages and the macro editor as real windows on an X server (Xvfb, started here and
# stopped by its PID): the dialog tests' screenshot functions run on the xcb platform and keep their pictures
# in build/screenshots/xvfb; each picture must be a drawn window, not a blank or black one.
set -euo pipefail
build="${VELMORA_BUILD_DIR:?VELMORA_BUILD_DIR must name the build folder}"
if ! command -v Xvfb >/dev/null || ! command -v identify >/dev/null; then
  echo "Xvfb or ImageMagick is not installed: skipped"
  exit 77 # CTest's skip code
fi
dir=$(mktemp -d /tmp/velmora-xvfb.XXXXXX)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

exec 5>"$dir/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 5>&-
for _ in $(seq 1 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$dir/xvfb.log"; exit 1; }
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "Xvfb gave no display"; exit 1; }
export DISPLAY=":$(cat "$dir/display")" QT_QPA_PLATFORM=xcb
mkdir -m 700 "$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime"
shots="$build/screenshots/xvfb"
rm -rf "$shots"
mkdir -p "$shots"
export VELMORA_SCREENSHOT_DIR="$shots"

"$build/bin/velmora_ui_setup_form_test" screenshots
"$build/bin/velmora_ui_macros_form_test" screenshot

failures=0
for name in setup-1 setup-2 setup-3 setup-4 setup-5 setup-6 macros; do
  file="$shots/$name.png"
  if [ ! -s "$file" ]; then
    echo "FAIL $name: no picture"
    failures=$((failures + 1))
    continue
  fi
  read -r width height colours < <(identify -format '%w %h %k\n' "$file")
  if [ "$width" -ge 300 ] && [ "$height" -ge 200 ] && [ "$colours" -ge 16 ]; then
    echo "ok   $name: ${width}x${height}, $colours colours"
  else
    echo "FAIL $name: ${width}x${height}, $colours colours"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
