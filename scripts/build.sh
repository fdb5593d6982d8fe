#!/usr/bin/env bash
# Configures and builds Velmora into build/ (Release-like flags, no -march=native). VELMORA_WERROR=ON makes
# every compiler warning an error (scripts/test.sh sets it; a plain build leaves it off).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR="${VELMORA_WERROR:-OFF}" >/dev/null
cmake --build build
