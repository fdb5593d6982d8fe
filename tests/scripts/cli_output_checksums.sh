#!/usr/bin/env bash
# Guards the tool's output against unintended change: encode, dial and decode on a fixed set of texts,
# numbers and recordings must give exactly the bytes recorded below (SHA-256). Decoded text is compared
# without its final line break, so that only the decoded characters count; --raw output is compared whole.
# After an intended change of output, regenerate the table with: VELMORA_CHECKSUMS_PRINT=1 bash THIS_SCRIPT
set -euo pipefail
cli="${VELMORA_CLI:?VELMORA_CLI must name velmora-cli}"
src="${VELMORA_SOURCE_DIR:?VELMORA_SOURCE_DIR must name the source folder}"
dir=$(mktemp -d /tmp/velmora-checksums.XXXXXX)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# A text of several portions (the transmitter feeds long texts into its input pane in pieces of 4 kB).
long=""
for i in $(seq 1 400); do long+="LINE $i THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG"$'\n'; done
printf '%s' "$long" >long.txt
printf 'CQ CQ DE VELMORA 73\nTHE QUICK BROWN FOX 0123456789 -?:().,/' >english.txt
printf 'ПРИВЕТ МИР, ЭХО ЮГ 1945.\nКОНЕЦ' >russian.txt
printf 'Hello, World! {x} [y] ~^_ 1+1=2\r\nsecond line\rthird' >ascii.txt
printf 'Ærø søndag ÿ café' >latin.txt
for b in $(seq 1 255); do printf "\\$(printf '%03o' "$b")"; done >bytes.bin

sums=()
record() {  # name file
  sums+=("$1 $(sha256sum <"$2" | cut -d' ' -f1)")
}

"$cli" encode --file english.txt -o e-baudot.wav
"$cli" encode --speed 50 --nominal 48000 --file english.txt -o e-baudot-48k.wav
"$cli" encode --speed 48 --rate 11100 --file long.txt -o e-long.wav
"$cli" encode --alphabet russian --file russian.txt -o e-russian.wav
"$cli" encode --alphabet swedish 'HEJ PÅ DIG, ÅÄÖ' -o e-swedish.wav
"$cli" encode --mode ascii7 --file ascii.txt -o e-ascii7.wav
"$cli" encode --mode ascii8 --speed 50 --file latin.txt -o e-ascii8.wav
"$cli" encode --mode ascii8 --raw --file bytes.bin -o e-raw.wav
"$cli" encode --mode dtmf '1590*#abcD x 77' -o e-dtmf.wav
"$cli" encode --no-nil-as-backspace $'A\nB\bC' -o e-backspace.wav
"$cli" encode -o - 'RYRY PIPE 1234' >e-pipe.wav
"$cli" dial 1-800-FLOWERS -o d-flowers.wav
"$cli" dial --nominal 48000 '(0)12 ABCD #*,5' -o d-48k.wav
for f in e-*.wav d-*.wav; do record "$f" "$f"; done

text() {  # name decode-options...: the decoded text, without its final line breaks
  local name=$1 out
  shift
  out=$("$cli" decode "$@")
  printf '%s' "$out" >decoded
  record "decode $name" decoded
}
raw() {  # name decode-options...: the --raw output, whole
  local name=$1
  shift
  "$cli" decode --raw "$@" >decoded
  record "decode --raw $name" decoded
}
text e-baudot e-baudot.wav
text e-baudot-48k --nominal 48000 --speed 50 e-baudot-48k.wav
text e-long --speed 48 --rate 11100 e-long.wav
text e-russian --alphabet russian e-russian.wav
text e-swedish --alphabet swedish e-swedish.wav
text e-ascii7 --mode ascii7 e-ascii7.wav
text e-ascii8 --mode ascii8 --speed 50 e-ascii8.wav
raw e-raw --mode ascii8 e-raw.wav
text e-dtmf --mode dtmf e-dtmf.wav
text e-backspace --no-backspace-handling e-backspace.wav
raw e-backspace e-backspace.wav
text e-pipe - <e-pipe.wav
text d-flowers --mode dtmf d-flowers.wav
text d-48k --mode dtmf --nominal 48000 d-48k.wav
text example "$src/examples/hello-baudot-45.wav"
raw example --no-squelch "$src/examples/hello-baudot-45.wav"
# The classic receiver, which without the squelch also takes the edge where the lead-in starts for a character.
raw example-classic --receiver classic --no-squelch "$src/examples/hello-baudot-45.wav"

if [ -n "${VELMORA_CHECKSUMS_PRINT:-}" ]; then
  printf '%s\n' "${sums[@]}"
  exit 0
fi
expected=$(
  cat <<'SUMS'
e-ascii7.wav 54f51015375aec3daaf1f10e47f68921d423cfe8d4942d9d4acc3720b42738ce
e-ascii8.wav 47f2b45106007a703c9792b46e71da5eea488826246b38e5b75386fe55c6c9f8
e-backspace.wav 89882f6fdc664f2abffc804419295052f1c563c4c697f8366a1edb2073f51641
e-baudot-48k.wav 4f137be47f1db3ec9bd479e5ca71b9680b30583a50484ea394862fbe4ada328a
e-baudot.wav fdc5a942e367a8957427e78e4a467632af2c33d832b0d232269401d676069d6a
e-dtmf.wav d24a788a2faed003494064d772aa60d7492ac1922b06277e10d9ff43d0953f2d
e-long.wav 4560b4e3521aac3bfb19936d2c30fe8a442b948f6bf53d9314813c0f428c00a2
e-pipe.wav d3a73c4e59c99c91f57dcd0e5a6969432a57c021b5d59397630bd00199397918
e-raw.wav f2580606a0146dc1251670d35e536eef74373ec1274a8b2f5638cfeb0db25374
e-russian.wav a0b22d4bf039af8910a0750cefc749b25fa3f598483850cc8d2816af74b446fc
e-swedish.wav 2c46b14c5912b30e201c049fa3098649e2140002c360581a46114d99c5ca47e8
d-48k.wav b13abbb6d44ca921e350ca3b6a602ba087d3480bd960bf4c3f1264e07eeaffd6
d-flowers.wav a5045dd4a9a8cc360a75ca738778ae3141650f89dcfa0d93a7dc2158d27bc04c
decode e-baudot 99f7706436208135eff3673860d895248e375435c1f491e9d8e88bfe82f6ed97
decode e-baudot-48k 99f7706436208135eff3673860d895248e375435c1f491e9d8e88bfe82f6ed97
decode e-long 4519c986d73e08eb126f6676a54f8baf6c222aaaabb72e5b1fdccfd2959df5fc
decode e-russian 729f270247cc8b6411d4c3e085c15f57b1bc14dbd3794651ca0b10880d34d053
decode e-swedish 8f0d999b5c37e897242596888e2c501ef62bbac28d2e09693c5d0cc51a152067
decode e-ascii7 4744fbf9aea01eb33b9080502c75918a6471f998b050671ebee014d1822f3ea9
decode e-ascii8 66bd67dbb28aec5f93e921ce1a3dbfd09c7229083836e73180a12aa96257bffa
decode --raw e-raw 929351ec9c272028c6c70f92a33c69059639c1ef81d7baea0650552d39730266
decode e-dtmf 29c8c15032e1b5e9b78d79abfc60970244fd7bb615c01e19c56119c250d5f408
decode e-backspace 6a8c31b6347fef5fd9a31f983479c37c73e4cbedc24502356aaec6173bd8c4be
decode --raw e-backspace e617e3844a36a8fe88353ce9e80ae8d157a60191da80b8041a730ad32728f2ed
decode e-pipe cad12efbe5f566d6a1b4f78fd32462462318b955d708cee0cfec6c0e2e70ee94
decode d-flowers db6440f538278fe6d6f67bd7877659a1e5f176ccde650dbdcaddec097f1af152
decode d-48k 6fae00e57b4e97cd10dafa5eb71035c9bc0a146beea575e194aea7bac30f2188
decode example b375303df623c69ee0b797feeef22bb56a91a76b7030bcda620db88b83c00de0
decode --raw example b375303df623c69ee0b797feeef22bb56a91a76b7030bcda620db88b83c00de0
decode --raw example-classic 002a1bf31e7cdb34d8d768c7b50ed776b649a1745bcc96f2d182f7519f82f64d
SUMS
)
if ! diff <(printf '%s\n' "$expected") <(printf '%s\n' "${sums[@]}") >changes; then
  echo "output changed (< expected, > now):"
  cat changes
  exit 1
fi
echo "all ${#sums[@]} outputs are unchanged"
