#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what .clang-format makes of it (the generated filter tables turn
# formatting off themselves).
set -euo pipefail
cd "${VELMORA_SOURCE_DIR:?}"
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: nothing to check"
  exit 77 # CTest's skip code
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "every tracked C++ file follows .clang-format"
