#!/usr/bin/env bash
# The program `velmora` as the desktop runs it: no display (a message and exit status 2), --tx-on with no
# program running, then on an X server (Xvfb) with a PulseAudio server of its own whose default sink is a null
# sink (both started here and stopped by their PIDs): the window test on the real sound devices, and the real
# program started with -C and -S, decoding a recording played into the sink, switched by --tx-on/--tx-off,
# photographed (build/screenshots/program/main-window.png) and ended by SIGTERM: gone within 2 s, status 0,
# capture file written, control socket removed. The window's keys on the sound server too: F1 and Ctrl-F1 play
# macros 1 and 13, which minimodem decodes from the sink's recording, and a number dialled from the dial field
# with Enter, Enter, which multimon-ng decodes; the window in DTMF mode is photographed.
set -euo pipefail
build="${VELMORA_BUILD_DIR:?VELMORA_BUILD_DIR must name the build folder}"
program="${VELMORA_PROGRAM:?VELMORA_PROGRAM must name the program}"
source_dir="${VELMORA_SOURCE_DIR:?VELMORA_SOURCE_DIR must name the source folder}"
source "$(dirname "$0")/lib/edit_distance.sh"
for tool in Xvfb pulseaudio pactl paplay parec sox minimodem multimon-ng import identify; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: skipped"
    exit 77 # CTest's skip code
  fi
done
dir=$(mktemp -d /tmp/velmora-program.XXXXXX)
xvfb_pid=""
pulse_pid=""
program_pid=""
parec_pid=""
stop() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
cleanup() {
  stop "$parec_pid"
  stop "$program_pid"
  stop "$pulse_pid"
  stop "$xvfb_pid"
  rm -rf "$dir"
}
trap cleanup EXIT
failures=0
check() { # check NAME COMMAND...: runs the command, reports ok or FAIL
  local name="$1"
  shift
  if "$@"; then echo "ok   $name"; else
    echo "FAIL $name"
    failures=$((failures + 1))
  fi
}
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
export XDG_RUNTIME_DIR="$dir/runtime"

# Without a display: one line that says so, status 2.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>"$dir/nodisplay.txt" || status=$?
check "no display: status 2 and a message" test "$status" = 2 -a -s "$dir/nodisplay.txt"
status=0
"$program" --tx-on 2>"$dir/notrunning.txt" || status=$?
check "--tx-on with no program running: says so" grep -q "not running" "$dir/notrunning.txt"
check "--tx-on with no program running: status 1" test "$status" = 1

exec 5>"$dir/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 5>&-
wait_for 10 test -s "$dir/display" || { cat "$dir/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$dir/display")" QT_QPA_PLATFORM=xcb

# No sound server yet: one message, and the program runs on (it serves the control socket) until SIGTERM.
mkdir "$dir/silent"
(cd "$dir/silent" && exec "$program" >"$dir/silent.log" 2>&1) &
program_pid=$!
check "no sound server: the program runs" wait_for 20 test -S "$dir/runtime/velmora/control.sock"
check "no sound server: one message" wait_for 5 eval 'test "$(grep -c "No sound input device" "$dir/silent.log")" = 1'
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=""
check "no sound server: SIGTERM ends it with status 0" test "$status" = 0

export PULSE_SERVER="unix:$dir/runtime/native"
pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit \
  --load="module-null-sink sink_name=vnull sink_properties=device.description=VelmoraNull" \
  --load="module-native-protocol-unix socket=$dir/runtime/native auth-anonymous=1" \
  --log-target=file:"$dir/pulse.log" &
pulse_pid=$!
wait_for 10 pactl info >/dev/null 2>&1 || { cat "$dir/pulse.log"; exit 1; }

check "typed text comes back through the sound server (UseDuplex=1)" \
  "$build/bin/velmora_uix_duplex_window_test" -o "$dir/duplex.txt,txt"
grep -E "^(FAIL|SKIP)" -A3 "$dir/duplex.txt" || true

# What the keys play, recorded from the sink's monitor at the output's rate.
shots="$build/screenshots/program"
mkdir -p "$shots"
parec -d vnull.monitor --format=s16le --rate=11025 --channels=1 >"$dir/air.raw" &
parec_pid=$!
# The recorder must be recording, steadily, before F1 plays, or the start of macro 1 is damaged on a loaded
# machine: wait until it has written a second of sound.
wait_for 30 bash -c "[ \$(stat -c %s '$dir/air.raw') -ge 22050 ]" || echo "the recorder did not start recording"
check "F1, Ctrl-F1 and the dial field play through the sound server" \
  env VELMORA_SHOTS="$shots" "$build/bin/velmora_uix_keys_on_air_test" -o "$dir/keys.txt,txt"
grep -E "^(FAIL|SKIP)" -A3 "$dir/keys.txt" || true
stop "$parec_pid"
parec_pid=""
sox -t raw -r 11025 -e signed -b 16 -c 1 "$dir/air.raw" "$dir/air.wav"
minimodem --rx -q -f "$dir/air.wav" --baudot -M 1400 -S 1800 --stopbits 1.5 45.45 >"$dir/air.txt" 2>/dev/null || true
# Sound through a real server on a shared machine now and then damages a character or two (seen on an idle
# machine as well; the cause is not found yet): both macros must be heard, with at most 4 of their 50
# characters wrong, in order.
heard=$(tr -d '\r\n' <"$dir/air.txt")
wanted="RYRYRY CQ CQ DE VELMORA FIRST RYRYRY SECOND BANK "
distance=$(edit_distance "$heard" "$wanted")
echo "minimodem heard: $heard (edit distance $distance)"
check "F1 and Ctrl-F1 played macros 1 and 13 (minimodem)" test "$distance" -le 4
sox "$dir/air.wav" -t raw -r 22050 -e signed -b 16 -c 1 - | multimon-ng -q -t raw -a DTMF - 2>/dev/null |
  sed -n 's/^DTMF: //p' | tr -d '\n' >"$dir/digits.txt"
check "the dialled number (multimon-ng): $(cat "$dir/digits.txt")" grep -qx "5551234" "$dir/digits.txt"
check "screenshot in DTMF mode" test -s "$shots/dtmf-mode.png"

mkdir "$dir/work"
# -S sets the rate within the nominal rate the settings choose: 48000 Hz is the 48 kHz nominal rate's.
printf '[RTTY]\r\nDecimator=4\r\n' >"$dir/work/VELMORA.INI"
cp "$dir/work/VELMORA.INI" "$dir/settings-before.ini"
socket="$dir/runtime/velmora/control.sock"
(cd "$dir/work" && exec "$program" -C cap.txt -S 48000 >"$dir/program.log" 2>&1) &
program_pid=$!
check "the control socket is there once the program runs" wait_for 20 test -S "$socket"
check "the program records from the sound server" wait_for 20 eval 'pactl list short source-outputs | grep -q .'
# A new stream's sound starts flowing only after a stall of a second or two, and the capture file is written
# out when it closes: the recording plays twice, the second time well after the stall.
paplay "$source_dir/examples/hello-baudot-45.wav"
paplay "$source_dir/examples/hello-baudot-45.wav"
import -window " Quenby Velmora" "$shots/main-window.png"
read -r width height colours < <(identify -format '%w %h %k\n' "$shots/main-window.png")
check "screenshot ${width}x${height}, $colours colours" test "$width" -ge 500 -a "$height" -ge 400 -a "$colours" -ge 16
check "velmora --tx-on reaches the program" "$program" --tx-on
check "velmora --tx-off reaches the program" "$program" --tx-off

kill -TERM "$program_pid"
check "SIGTERM: the program is gone within 2 s" wait_for 2 eval '! kill -0 "$program_pid" 2>/dev/null'
status=0
wait "$program_pid" || status=$?
program_pid=""
check "SIGTERM: exit status 0" test "$status" = 0
check "the recording played into the sink was decoded into the capture file" \
  grep -q "CQ CQ DE VELMORA 73" "$dir/work/cap.txt"
check "the control socket is removed" test ! -e "$socket"
check "no message was shown" eval '! grep -q "^velmora:" "$dir/program.log"'
check "nothing saved without Save Settings" cmp -s "$dir/settings-before.ini" "$dir/work/VELMORA.INI"
exit $((failures > 0))
