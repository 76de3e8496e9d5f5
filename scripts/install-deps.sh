#!/usr/bin/env bash
# Installs what the build, the tests and the game need, from Debian's packages.
# Only packages that are missing are installed; safe to run again.
set -euo pipefail

PACKAGES=(
  # tool chain
  build-essential cmake ninja-build ccache git pkg-config clang libclang-rt-14-dev llvm
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the system depends on
  zlib1g-dev libpng-dev libjpeg-dev libfreetype-dev libssl-dev libjsoncpp-dev
  libboost-dev libstb-dev libmpcdec-dev libglu1-mesa-dev libtinygltf-dev
  # the desktop's Secret Service for the remembered online password (a private file without it)
  libsecret-1-dev
  # TrueType fonts the text tests draw with, and the menus' device fonts (Japanese, Chinese,
  # Korean, Bitstream Vera)
  fonts-dejavu-core fonts-ipafont-gothic fonts-wqy-zenhei fonts-nanum ttf-bitstream-vera
  # OpenGL ES through Mesa, and SDL2 for window, input and audio
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev libasound2-dev
  # comparison libraries for benchmarks, archive checks in tests
  libzip-dev libpugixml-dev libexpat1-dev unzip python3 libmujs-dev
  # encoders of the sound engine's Ogg Vorbis and Musepack test fixtures
  vorbis-tools musepack-tools
  # the CI stress run (scripts/stress-ctest.sh) loads every core with it
  stress-ng
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
