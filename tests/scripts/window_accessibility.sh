#!/usr/bin/env bash
# The window beside a screen reader: Xvfb, a session bus and the accessibility bus (at-spi), all of this
# script's own and stopped by their PIDs, and Qt's accessibility switched on as a screen reader would have it.
# Runs tests/ui/xvfb/announce_test.cpp: received text comes to the accessibility layer as insertions.
set -euo pipefail
build="${VELMORA_BUILD_DIR:?VELMORA_BUILD_DIR must name the build folder}"
launcher=/usr/libexec/at-spi-bus-launcher
registry=/usr/libexec/at-spi2-registryd
for tool in Xvfb dbus-daemon dbus-send "$launcher" "$registry"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: skipped"
    exit 77 # CTest's skip code
  fi
done
dir=$(mktemp -d /tmp/velmora-a11y.XXXXXX)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap cleanup EXIT
wait_for() { # wait_for SECONDS COMMAND...: polls the command every 50 ms
  local tries=$(($1 * 20))
  shift
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.05
  done
  "$@"
}

mkdir -m 700 "$dir/runtime"
# Services the bus starts inherit these: nothing of the user's own is touched.
export HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
exec 5>"$dir/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
pids+=($!)
exec 5>&-
wait_for 10 test -s "$dir/display" || { cat "$dir/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$dir/display")" QT_QPA_PLATFORM=xcb

dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus" --print-address=6 6>"$dir/bus.addr" &
pids+=($!)
wait_for 10 test -s "$dir/bus.addr" || exit 1
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
"$launcher" --launch-immediately >"$dir/launcher.log" 2>&1 &
pids+=($!)
has_a11y_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"
}
wait_for 10 has_a11y_bus || { cat "$dir/launcher.log"; exit 1; }
"$registry" >"$dir/registry.log" 2>&1 &
pids+=($!)

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
cd "$dir"
"$build/bin/velmora_uix_announce_test"
