#!/usr/bin/env bash
# Measures velmora-cli terminal receiving from a private PulseAudio null sink (a measurement, not a test):
#
#   nice scripts/measure-terminal.sh rss SECONDS LOG   # white noise and a short transmission in turn, every
#                                                      # minute: resident size and CPU time sampled each minute
#   nice scripts/measure-terminal.sh cpu SECONDS LOG   # white noise only: CPU time sampled every 30 s
#
# LOG gets one line per sample (seconds since the start, resident size in kB, CPU seconds used since the
# start: user and system time of the process, nothing subtracted) and a closing line with the share of one
# core. VELMORA_CLI names the program (default build/bin/velmora-cli); SETTINGS is the VELMORA.INI text
# (default empty: the defaults, 11025 Hz). Needs pulseaudio, paplay, sox and bc.
set -uo pipefail
[ $# -eq 3 ] && [[ $1 == rss || $1 == cpu ]] || { echo "usage: $0 rss|cpu SECONDS LOG" >&2; exit 2; }
mode=$1 seconds=$2 log=$(realpath "$3")
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "${VELMORA_CLI:-$root/build/bin/velmora-cli}")
source "$root/tests/scripts/lib/pulse.sh"
pulse_init
work="$PULSE_DIR/terminal"
player="" term="" feeder=""
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null
  [ -n "$term" ] && kill -TERM "$term" 2>/dev/null && wait "$term" 2>/dev/null
  [ -n "$feeder" ] && kill "$feeder" 2>/dev/null
  pulse_cleanup
}
trap cleanup EXIT
pulse_start || exit 1
mkdir -p "$work" && cd "$work" || exit 1
settings=${SETTINGS:-}
printf '%s' "$settings" >VELMORA.INI
sox -n -r 48000 -c 1 -b 16 noise.wav synth 60 whitenoise vol 0.25
echo "CQ CQ DE VELMORA THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789" |
  "$cli" encode --speed 45 --nominal 48000 -o msg.wav
# Standard input stays open and idle, as a user's terminal that types nothing.
mkfifo in
sleep infinity >in &
feeder=$!
"$cli" terminal --verbose <in >out.txt 2>err.txt &
term=$!
for _ in $(seq 1 600); do grep -q "sound input: receiving" err.txt && break; sleep 0.1; done
if [ "$mode" == rss ]; then
  (while true; do paplay msg.wav; paplay noise.wav; done) 2>/dev/null &
else
  (while true; do paplay noise.wav; done) 2>/dev/null &
fi
player=$!
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$term/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$term/status"; }
sleep 5 # the player's stream is up
start_cpu=$(cpu) start=$(date +%s.%N)
{
  echo "# mode=$mode start=$(date -u +%FT%TZ) settings=[${settings//$'\n'/ }]"
  echo "# elapsed_s rss_kB cpu_s"
} >"$log"
step=$([ "$mode" == rss ] && echo 60 || echo 30)
for ((t = 0; t <= seconds; t += step)); do
  now=$(date +%s.%N)
  printf '%.0f %s %.2f\n' "$(echo "$now - $start" | bc)" "$(rss)" "$(echo "($(cpu) - $start_cpu) / $ticks" | bc -l)" >>"$log"
  [ "$t" -lt "$seconds" ] && sleep "$step"
done
end=$(date +%s.%N) end_cpu=$(cpu)
printf '# total: %.2f s CPU over %.0f s: %.2f%% of one core; %s lines received\n' \
  "$(echo "($end_cpu - $start_cpu) / $ticks" | bc -l)" "$(echo "$end - $start" | bc)" \
  "$(echo "100 * ($end_cpu - $start_cpu) / $ticks / ($end - $start)" | bc -l)" "$(wc -l <out.txt)" >>"$log"
