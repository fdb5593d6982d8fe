#!/usr/bin/env bash
# velmora-cli terminal when the sound server goes away (a private PulseAudio with a null sink, killed):
#  1. killed while receiving, and 2. killed while transmitting: one message on standard error, no crash, no
#     hang; the input comes back by itself once a server is back, and a new transmission works (its audio,
#     recorded with parecord, decodes exactly);
#  3. the same with UseDuplex=1, where both devices are open when the server dies: still one message, the
#     input comes back, and the first transmission after it (its output opened beside the running input)
#     is heard whole;
#  4. no sound server at the start: it runs ("No sound input device"), serves the control socket and the
#     exchange library, and once a server is there, what other programs sent meanwhile goes out.
# Every scenario ends with SIGTERM: exit status 0 within the limit (a hang fails it).
set -uo pipefail
cli="${VELMORA_CLI:?VELMORA_CLI must name velmora-cli}"
here=$(dirname "$0")
source "$here/lib/pulse.sh"
source "$here/lib/terminal.sh"
source "$here/lib/edit_distance.sh"
if ! command -v parecord >/dev/null || ! command -v socat >/dev/null; then
  echo "parecord or socat is not installed: skipped"
  exit 77
fi
pulse_init
trap 'term_cleanup; pulse_cleanup' EXIT

# Short, so that a sound glitch on the loaded machine is unlikely to hit it; scenario 2 sends it twice, which
# plays for some 8 s, long enough to be killed in the middle.
text="CQ CQ DE VELMORA RYRYRY K"
failures=0
check() { # what expected actual
  if [ "$2" == "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: expected [$2], got [$3]"
    echo "--- standard error:"
    cat "$TERM_DIR/err.txt"
    failures=$((failures + 1))
  fi
}
expect() { # what CMD...
  local what=$1
  shift
  check "$what" yes "$("$@" && echo yes || echo no)"
}
status_lines() { count_lines "$1" "$TERM_DIR/err.txt"; }
at_least() { [ "$(status_lines "$1")" -ge "$2" ]; }
messages() { grep -c "^velmora-cli: [^:]*Error[^:]*:" "$TERM_DIR/err.txt" || true; }

# parecord from the sink's monitor into $1, as `recorder`; returns once the server records for it, so that
# what is played next is in the file (on a loaded machine parecord may take seconds to connect).
start_recorder() {
  parecord --device=vnull.monitor --channels=1 --rate=11025 --format=s16le --file-format=wav "$1" &
  recorder=$!
  wait_for 30 bash -c "pactl list source-outputs | grep -qF 'application.process.id = \"$recorder\"'" ||
    echo "parecord did not start recording within 30 s" >&2
}

# "yes" when ACTUAL differs from EXPECTED by at most 2 characters (sound through a real server now and then
# damages one), else "no: ACTUAL"; a transmission not heard at all is far more than 2 away.
near() { # near EXPECTED ACTUAL
  if [ "$(edit_distance "$2" "$1")" -le 2 ]; then echo yes; else echo "no: $2"; fi
}

# A transmission of `text` from the terminal, recorded from the sink's monitor and decoded by velmora-cli;
# prints what was decoded.
transmission_heard() {
  local wav="$TERM_DIR/heard-$RANDOM.wav" ended recorder
  ended=$(status_lines "transmission ended")
  start_recorder "$wav"
  term_type "$text"
  wait_for 120 at_least "transmission ended" $((ended + 1))
  kill -INT "$recorder"
  wait "$recorder"
  "$cli" decode "$wav" 2>/dev/null
}

# ---- 1. Killed while receiving ----
pulse_start || exit 1
term_setup receiving $'[RTTY]\nUseDuplex=0\n'
term_start
expect "receiving: sound comes in" wait_for 60 at_least "sound input: receiving" 1
pulse_signal KILL
pulse_reap
expect "receiving: the loss is reported" wait_for 30 at_least "Sound input device lost" 1
expect "receiving: still running" term_running
pulse_start || exit 1
expect "receiving: the input comes back by itself" wait_for 120 at_least "sound input: receiving" 2
check "receiving: a new transmission is heard" yes "$(near "$text" "$(transmission_heard)")"
check "receiving: one message" 1 "$(messages)"
term_stop
check "receiving: exit status after SIGTERM" 0 $?

# ---- 2. Killed while transmitting ----
term_setup transmitting $'[RTTY]\nUseDuplex=0\n'
term_start
expect "transmitting: sound comes in" wait_for 60 at_least "sound input: receiving" 1
term_type "$text $text"
expect "transmitting: the transmission starts" wait_for 30 at_least "transmitting" 1
expect "transmitting: the output plays" wait_for 30 bash -c "pactl list short sink-inputs | grep -q ."
pulse_signal KILL
pulse_reap
expect "transmitting: the loss is reported" wait_for 30 at_least "Sound output device lost" 1
expect "transmitting: the transmission ends" wait_for 30 at_least "transmission ended" 1
expect "transmitting: still running" term_running
pulse_start || exit 1
expect "transmitting: the input comes back by itself" wait_for 120 at_least "sound input: receiving" 2
# What was typed and never played goes out with the next transmission, ahead of the new line.
heard=$(transmission_heard)
check "transmitting: a new transmission is heard" yes "$([[ "$heard" == *"$text" ]] && echo yes || echo "no: $heard")"
check "transmitting: one message" 1 "$(messages)"
term_stop
check "transmitting: exit status after SIGTERM" 0 $?

# ---- 3. Both devices open (duplex) when the server dies ----
term_setup duplex $'[RTTY]\nUseDuplex=1\n'
term_start
expect "duplex: sound comes in" wait_for 60 at_least "sound input: receiving" 1
pulse_signal KILL
pulse_reap
expect "duplex: the loss is reported" wait_for 30 at_least "device lost" 1
expect "duplex: still running" term_running
pulse_start || exit 1
expect "duplex: the input comes back by itself" wait_for 120 at_least "sound input: receiving" 2
check "duplex: the first transmission is heard" yes "$(near "$text" "$(transmission_heard)")"
check "duplex: one message" 1 "$(messages)"
term_stop
check "duplex: exit status after SIGTERM" 0 $?

# ---- 4. No sound server at the start ----
pulse_stop
term_setup nosound $'[RTTY]\nExCanal=1\n'
term_start
expect "no server: the message" wait_for 30 at_least "No sound input device" 1
expect "no server: the control socket answers" wait_for 30 bash -c \
  "echo 0x8193 | socat -t 5 - UNIX-CONNECT:$XDG_RUNTIME_DIR/velmora/control.sock | grep -qx OK"
channel="$XDG_RUNTIME_DIR/velmora/quenbyex-1.sock"
expect "no server: the exchange library's channel is served" wait_for 30 test -S "$channel"
printf '%s\r' "$text" | socat -u - UNIX-CONNECT:"$channel"
expect "no server: still running" term_running
pulse_start || exit 1
# What the other program sent goes out with the next transmission, or by itself as soon as the output opens
# when it reached the terminal only after the server came back; the recording starts before either can play
# (the terminal's output stream takes a second or two to start).
start_recorder "$TERM_DIR/after.wav"
expect "no server: the input opens once a server is there" wait_for 60 at_least "sound input: receiving" 1
ended=$(status_lines "transmission ended")
term_type "$text"
expect "no server: the typed line goes out" wait_for 120 at_least "transmission ended" $((ended + 1))
kill -INT "$recorder"
wait "$recorder"
check "no server: what another program sent goes out, and the typed line" 2 \
  "$("$cli" decode "$TERM_DIR/after.wav" 2>/dev/null | grep -cxF -- "$text")"
check "no server: one message" 1 "$(messages)"
term_stop
check "no server: exit status after SIGTERM" 0 $?

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
