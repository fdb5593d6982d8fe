#!/usr/bin/env bash
# velmora-cli terminal end to end through a real sound server (a private PulseAudio with a null sink):
#  1. With UseDuplex=1, a line typed on standard input is played, recorded from the sink's monitor, decoded
#     by the terminal itself to standard output and into the capture file; the same audio, recorded with
#     parecord, decodes exactly in minimodem.
#  2. Recordings of velmora-cli encode played into the sink with paplay decode exactly into the capture file
#     at 45.45 and 50 baud, at both nominal rates (11025 and 48000 Hz).
# minimodem shows figures from the US table and always unshifts on space, so the text keeps to digits and
# - ? : ( ) . , / and puts every figure group after a space.
set -uo pipefail
cli="${VELMORA_CLI:?VELMORA_CLI must name velmora-cli}"
here=$(dirname "$0")
source "$here/lib/pulse.sh"
source "$here/lib/terminal.sh"
if ! command -v minimodem >/dev/null || ! command -v parecord >/dev/null || ! command -v paplay >/dev/null; then
  echo "minimodem or the PulseAudio tools are not installed: skipped"
  exit 77
fi
pulse_init
trap 'term_cleanup; pulse_cleanup' EXIT
pulse_start || exit 1

text="CQ CQ DE VELMORA 73 (1/2) 3.14, 5-6? 7:8 THE END"
failures=0
check() { # what expected actual
  if [ "$2" == "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
fail() {
  echo "FAIL $1"
  echo "--- standard error:"
  cat "$TERM_DIR/err.txt"
  failures=$((failures + 1))
}
receiving() { [ "$(count_lines "sound input: receiving" "$TERM_DIR/err.txt")" -ge "${1:-1}" ]; }
line_out() { grep -qxF -- "$text" "$TERM_DIR/out.txt"; }

# ---- 1. Typed, played, heard by itself, and by minimodem ----
term_setup duplex $'[RTTY]\nUseDuplex=1\n'
parecord --device=vnull.monitor --channels=1 --rate=48000 --format=s16le --file-format=wav \
  "$TERM_DIR/played.wav" &
recorder=$!
# Recording before anything plays (on a loaded machine parecord may take seconds to connect).
wait_for 30 bash -c "pactl list source-outputs | grep -qF 'application.process.id = \"$recorder\"'" ||
  fail "duplex: parecord did not start recording"
term_start -C cap.txt
if wait_for 60 receiving; then
  term_type "$text"
  wait_for 90 line_out || fail "duplex: the typed line did not come back on standard output"
  wait_for 30 grep -qF "transmission ended" "$TERM_DIR/err.txt" || fail "duplex: the transmission did not end"
else
  fail "duplex: no sound came in"
fi
kill -INT "$recorder"
wait "$recorder"
check "duplex: standard output" "$text" "$(cat "$TERM_DIR/out.txt")"
# The line as typed, its line end sent as CR LF.
check "duplex: minimodem on the recording" "$text" \
  "$(minimodem --rx -q -f "$TERM_DIR/played.wav" --baudot -M 1400 -S 1800 --stopbits 1.5 45.45 2>/dev/null |
    tr -d '\r')"
term_stop
check "duplex: exit status after SIGTERM" 0 $?
# The capture file is buffered; the shutdown flushes it.
check "duplex: capture file" "$text"$'\r\nx' "$(cat "$TERM_DIR/cap.txt"; printf x)"
check "duplex: no message" "" "$(grep -F "Error" "$TERM_DIR/err.txt")"

# ---- 2. Recordings played into the sink ----
for nominal in 11025 48000; do
  decimator=$([ "$nominal" == 48000 ] && echo 4 || echo 1)
  for speed in 45 50; do
    name="play-$nominal-$speed"
    term_setup "$name" "[RTTY]
Decimator=$decimator
SamplingFreq=$nominal
TxSamplingFreq=$nominal
Speed=$speed
"
    printf '%s\n' "$text" | "$cli" encode --speed "$speed" --nominal "$nominal" -o "$TERM_DIR/sent.wav"
    term_start -C cap.txt
    if wait_for 60 receiving; then
      paplay "$TERM_DIR/sent.wav"
      # Exactly the line, once the receiver has let the carrier go (nothing more can come).
      wait_for 30 grep -qF "carrier lost" "$TERM_DIR/err.txt" || fail "$name: the carrier was not lost"
    else
      fail "$name: no sound came in"
    fi
    check "$name: standard output" "$text" "$(cat "$TERM_DIR/out.txt")"
    term_stop
    check "$name: exit status after SIGTERM" 0 $?
    check "$name: capture file" "$text"$'\r\nx' "$(cat "$TERM_DIR/cap.txt"; printf x)"
  done
done

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
