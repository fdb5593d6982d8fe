#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the fuzz targets for a bounded time, then the unit and
# end-to-end tests under CTest (last, so that its summary closes the output).
set -euo pipefail
cd "$(dirname "$0")/.."
export VELMORA_WERROR=ON # CI: a compiler warning fails the build
scripts/install-deps.sh
scripts/build.sh
status=0
scripts/fuzz.sh "${VELMORA_FUZZ_SECONDS:-60}" || status=$?
(cd build && ctest --output-on-failure -j2 --timeout 900) || status=$?
exit $status
