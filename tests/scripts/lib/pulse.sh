# A private PulseAudio server with one null sink, for shell tests that need sound (sourced, not run). What is
# played to the default device can be recorded from the default input, the sink's monitor. The server runs
# in a private folder, is started and stopped by its process id, and never touches the user's own sound
# server, HOME or real-time priority.
#
#   source tests/scripts/lib/pulse.sh
#   pulse_init          # exits 77 (CTest's skip) when pulseaudio is missing; makes the folder, sets the
#                       # environment (XDG_RUNTIME_DIR, PULSE_SERVER) for every program started from now on
#   pulse_start         # starts the server and waits until it accepts connections (fails after 10 s)
#   pulse_signal KILL   # sends a signal to the running server (KILL, STOP, CONT, ...)
#   pulse_stop          # ends the server (continued first) and reaps it; nothing when none runs
#   pulse_cleanup       # stops it and removes the folder (pulse_init sets an EXIT trap that does this)
#
# Between pulse_init and pulse_start, or after pulse_stop, the environment is that of a machine without a
# sound server. PULSE_DIR is the private folder (scratch files may go there); PULSE_PID the server's id.

PULSE_DIR=""
PULSE_PID=""

pulse_init() {
  if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
    echo "pulseaudio is not installed: skipped"
    exit 77
  fi
  PULSE_DIR=$(mktemp -d /tmp/velmora-audio.XXXXXX)
  export XDG_RUNTIME_DIR="$PULSE_DIR" PULSE_SERVER="unix:$PULSE_DIR/native"
  trap pulse_cleanup EXIT
}

pulse_start() {
  [ -n "$PULSE_PID" ] && return 0
  # Its own HOME keeps the server's cookie and state out of the user's; as root it would raise itself to
  # real-time priority and starve the tests beside it.
  HOME="$PULSE_DIR" pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit \
    --high-priority=no --realtime=no \
    --load="module-null-sink sink_name=vnull sink_properties=device.description=VelmoraNull" \
    --load="module-native-protocol-unix socket=$PULSE_DIR/native auth-anonymous=1" \
    --log-target=file:"$PULSE_DIR/pulse.log" </dev/null >/dev/null 2>&1 &
  PULSE_PID=$!
  # Ready in about 0.2 s; a loaded machine gets fifty times that.
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && return 0
    if ! kill -0 "$PULSE_PID" 2>/dev/null; then
      PULSE_PID=""
      echo "pulseaudio ended at start: $(tail -3 "$PULSE_DIR/pulse.log" 2>/dev/null)" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "pulseaudio did not come up within 10 s" >&2
  pulse_stop
  return 1
}

pulse_signal() {
  [ -n "$PULSE_PID" ] && kill -s "$1" "$PULSE_PID" 2>/dev/null
  return 0
}

pulse_stop() {
  [ -z "$PULSE_PID" ] && return 0
  kill -s CONT "$PULSE_PID" 2>/dev/null
  kill -s TERM "$PULSE_PID" 2>/dev/null
  wait "$PULSE_PID" 2>/dev/null
  PULSE_PID=""
  return 0
}

# A killed server is reaped here, so that a new one can start on the same folder.
pulse_reap() {
  [ -z "$PULSE_PID" ] && return 0
  wait "$PULSE_PID" 2>/dev/null
  PULSE_PID=""
  return 0
}

pulse_cleanup() {
  pulse_stop
  [ -n "$PULSE_DIR" ] && rm -rf "$PULSE_DIR"
  PULSE_DIR=""
}
