#!/usr/bin/env bash
# Runs CMD with a private PulseAudio server and its null sink (lib/pulse.sh), then stops the server by its
# process id and removes its folder; exits with CMD's status, or 77 (CTest's skip) when pulseaudio is missing.
#
#   tests/scripts/lib/with_pulse.sh CMD [ARGS...]
#
# CMD sees XDG_RUNTIME_DIR and PULSE_SERVER pointing at the server and PULSE_DIR naming its folder, so that
# `paplay`, `parecord` and the PortAudio devices all reach it.
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: $0 CMD [ARGS...]" >&2; exit 2; }
# shellcheck source=pulse.sh
source "$(dirname "${BASH_SOURCE[0]}")/pulse.sh"
pulse_init
export PULSE_DIR
pulse_start || exit 1
"$@"
status=$?
pulse_cleanup
exit "$status"
