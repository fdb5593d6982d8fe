#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: decoding the example recording.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build/bin/velmora-cli decode examples/hello-baudot-45.wav
