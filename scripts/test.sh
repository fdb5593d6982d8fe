#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and end-to-end tests under CTest, then the
# fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
status=0
(cd build && ctest --output-on-failure -j2 --timeout 900) || status=$?
scripts/fuzz.sh "${VELMORA_FUZZ_SECONDS:-60}" || status=$?
exit $status
