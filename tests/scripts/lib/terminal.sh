# One `velmora-cli terminal` under test at a time, for shell tests (sourced, not run). It runs in a folder of
# its own with the VELMORA.INI the test writes, standard input from a FIFO the test holds open (so that
# typing is `term_type`, and the end of input comes only with `term_close_input`), standard output and
# standard error into files, and --verbose, whose status lines the tests wait on.
#
#   term_setup NAME INI_TEXT     # the folder $TERM_ROOT/NAME with VELMORA.INI
#   term_start [OPTIONS...]      # starts it there; TERM_PID, TERM_DIR; out.txt, err.txt, in (FIFO)
#   term_type TEXT               # one line on its standard input
#   term_close_input             # the end of its standard input
#   term_stop [SIGNAL]           # SIGTERM (or SIGNAL), then waits (bounded) and returns its exit status
#   wait_for SECONDS CMD...      # runs CMD every 0.1 s until it succeeds; fails after SECONDS
#   count_lines PATTERN FILE     # lines of FILE holding the fixed text PATTERN
#
# Waits are conditions with limits far beyond what a passing run needs (a loaded 2-core machine starts a
# sound stream in 1-2 s), so that only a fault makes them run out.

TERM_ROOT=""
TERM_DIR=""
TERM_PID=""
TERM_FD=""
TERM_STOP_LIMIT=20 # seconds a shutdown may take before the terminal counts as hung

term_setup() {
  [ -n "$TERM_ROOT" ] || TERM_ROOT=$(mktemp -d /tmp/velmora-terminal.XXXXXX)
  TERM_DIR="$TERM_ROOT/$1"
  mkdir -p "$TERM_DIR"
  printf '%s' "$2" >"$TERM_DIR/VELMORA.INI"
}

term_start() {
  rm -f "$TERM_DIR/in"
  mkfifo "$TERM_DIR/in"
  (cd "$TERM_DIR" && exec "$cli" terminal --verbose "$@" <in >out.txt 2>err.txt) &
  TERM_PID=$!
  exec {TERM_FD}>"$TERM_DIR/in" # opening the writer lets the terminal's open of its input go on
}

term_type() {
  printf '%s\n' "$1" >&"$TERM_FD"
}

term_close_input() {
  [ -n "$TERM_FD" ] && exec {TERM_FD}>&-
  TERM_FD=""
}

term_running() {
  kill -0 "$TERM_PID" 2>/dev/null
}

term_stop() {
  local signal=${1:-TERM} status
  term_close_input
  kill -s "$signal" "$TERM_PID" 2>/dev/null
  if ! wait_for "$TERM_STOP_LIMIT" bash -c "! kill -0 $TERM_PID 2>/dev/null"; then
    echo "the terminal did not end within $TERM_STOP_LIMIT s of SIG$signal" >&2
    kill -s KILL "$TERM_PID" 2>/dev/null
  fi
  wait "$TERM_PID"
  status=$?
  TERM_PID=""
  return "$status"
}

term_cleanup() {
  [ -n "$TERM_PID" ] && kill -s KILL "$TERM_PID" 2>/dev/null
  [ -n "$TERM_ROOT" ] && rm -rf "$TERM_ROOT"
  return 0
}

wait_for() {
  local limit=$1 i
  shift
  for ((i = 0; i < limit * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

count_lines() {
  grep -cF -- "$1" "$2" || true
}
