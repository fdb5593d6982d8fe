#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, default 60). Every
# target gets its run even when an earlier one crashed. A crash prints the sanitizer's and the fuzzer's whole
# report, keeps the input that caused it under build-fuzz/artifacts/<target>/ (never in the working folder),
# and makes the script exit 1 after all targets have run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_FUZZ=ON \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF -DVELMORA_WERROR="${VELMORA_WERROR:-OFF}" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer" >/dev/null
# Only the fuzz targets: the window and the program are not fuzzed.
fuzz_targets=()
for source in fuzz/*_fuzz.cpp; do fuzz_targets+=("$(basename "$source" .cpp)"); done
cmake --build build-fuzz --target "${fuzz_targets[@]}"
shopt -s nullglob
crashed=()
for target in build-fuzz/bin/*_fuzz; do
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  artifacts="build-fuzz/artifacts/$name"
  log="build-fuzz/logs/$name.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  seeds=(fuzz/seeds/"$name")
  [ -d "${seeds[0]}" ] || seeds=()
  echo "fuzz: $name for ${seconds}s"
  status=0
  "$target" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$artifacts/" \
    "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    grep -E '^Done [0-9]+ runs' "$log" || tail -n 3 "$log"
    continue
  fi
  crashed+=("$name")
  echo "fuzz: $name failed (exit status $status); its report:"
  # From the first line of the sanitizer's or the fuzzer's report to the end; the whole log when neither
  # wrote one (a time-out, or a crash before the fuzzer started).
  if grep -qE '==[0-9]+== ?ERROR|runtime error:' "$log"; then
    awk 'found || /==[0-9]+== ?ERROR|runtime error:/ { found = 1 } found' "$log"
  else
    cat "$log"
  fi
done
if ((${#crashed[@]})); then
  echo "fuzz: ${crashed[*]} crashed; the inputs are in build-fuzz/artifacts/"
  exit 1
fi
