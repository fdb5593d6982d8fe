#!/usr/bin/env bash
# Installs the Debian 12 packages that Velmora's build, tests and peers need, skipping what is already there.
set -euo pipefail
packages=(qt6-base-dev portaudio19-dev libasound2-dev libasound2-plugins pulseaudio xvfb xauth fonts-dejavu-core imagemagick socat
  clang clang-format libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev cmake ninja-build pkg-config g++
  minimodem multimon-ng sox espeak-ng desktop-file-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
