#!/usr/bin/env bash
# Installs what the build, the tests and the main job need on Debian 12.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfftw3-dev
  libcairo2-dev libpango1.0-dev libpng-dev fonts-dejavu-core
  libx11-dev xvfb xauth
  libglm-dev
  clang libclang-rt-14-dev
  libopenal-dev
  libebur128-dev
  libxml2-utils  # xmllint: the document tests compare its reading of saved files
  libxml2-dev    # the markup benchmark's reference reader
  libwebrtc-audio-processing-dev libspeexdsp-dev  # the voice benchmark's peers
  espeak-ng      # speaks the channel names of the panel's speaker-test sounds
  sox            # rate -v: the reference beside the converter sweep (bench/engine/converter_sweep.py)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
