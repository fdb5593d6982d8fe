#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program `velmora` in the folder this script was called
# from (its working directory: VELMORA.INI and the capture files live there); arguments go to the program
# (velmora --help lists them). Without a display it runs the command-line tool's main job instead: decoding
# the example recording.
set -euo pipefail
start="$PWD"
cd "$(dirname "$0")/.."
root="$PWD"
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: decoding the example recording with velmora-cli instead of starting the window."
  exec build/bin/velmora-cli decode examples/hello-baudot-45.wav
fi
cd "$start"
exec "$root/build/bin/velmora" "$@"
