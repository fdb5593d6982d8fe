#!/usr/bin/env bash
# Interoperability with minimodem: its Baudot transmissions decode exactly in velmora-cli, and velmora-cli's
# Baudot at each speed decodes exactly in minimodem. minimodem shows figures from the US table and always
# unshifts on space, so the texts use digits and - ? : ( ) . , / only, and every figure group follows a space.
set -euo pipefail
cli="${VELMORA_CLI:?VELMORA_CLI must name velmora-cli}"
if ! command -v minimodem >/dev/null || ! command -v sox >/dev/null; then
  echo "minimodem or sox is not installed: skipped"
  exit 77 # CTest's skip code (SKIP_RETURN_CODE): a skip, never a pass
fi
dir=$(mktemp -d /tmp/velmora-minimodem.XXXXXX)
trap 'rm -rf "$dir"' EXIT
text="CQ CQ DE VELMORA 73 (1/2) 3.14, 5-6? 7:8 THE END"
failures=0

check() {  # what expected actual
  if [ "$2" == "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

# minimodem -> Velmora: the stock tdd preset (two stop bits) and explicit Baudot at each of our speeds.
printf '%s\n' "$text" | minimodem --tx -f "$dir/tdd.wav" tdd
check "minimodem tdd -> velmora" "$text" "$("$cli" decode "$dir/tdd.wav")"
for pair in 45:45.45 48:47.6 50:50; do
  code=${pair%%:*} baud=${pair#*:}
  printf '%s\n' "$text" |
    minimodem --tx -f "$dir/mm$code.wav" --baudot -M 1400 -S 1800 --stopbits 1.5 "$baud"
  check "minimodem $baud baud -> velmora" "$text" "$("$cli" decode --speed "$code" "$dir/mm$code.wav")"
  # The same recording at 11025 Hz, as the 11025 Hz nominal rate takes it.
  sox -V1 "$dir/mm$code.wav" -r 11025 "$dir/mm${code}_11.wav"
  check "minimodem $baud baud at 11025 Hz -> velmora" "$text" \
    "$("$cli" decode --speed "$code" "$dir/mm${code}_11.wav")"
done

# Velmora -> minimodem, at both nominal rates.
for pair in 45:45.45 48:47.6 50:50; do
  code=${pair%%:*} baud=${pair#*:}
  for nominal in 11025 48000; do
    "$cli" encode --speed "$code" --nominal "$nominal" -o "$dir/v$code.wav" "$text"
    got=$(minimodem --rx -q -f "$dir/v$code.wav" --baudot -M 1400 -S 1800 --stopbits 1.5 "$baud" 2>/dev/null)
    check "velmora $baud baud at $nominal Hz -> minimodem" "$text" "$got"
  done
done

[ "$failures" -eq 0 ] || { echo "$failures interoperability checks failed"; exit 1; }
