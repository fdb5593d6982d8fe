#!/usr/bin/env bash
# Configures and builds Velmora into build/ (Release-like flags, no -march=native).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
