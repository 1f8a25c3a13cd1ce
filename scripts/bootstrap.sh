#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the run need.
# Quiet and quick when everything is already there. Needs root or sudo
# rights when something is missing; a fresh Debian with git is enough
# (./hallw runs this before make exists).
set -euo pipefail

packages=(
  build-essential make cmake ninja-build pkg-config git
  clang libclang-rt-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libsqlite3-dev libzip-dev
  libfontconfig-dev fontconfig fonts-wqy-microhei libc-ares-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  # the devserver draws QR codes (qrencode); tests read them back (zbar)
  libqrencode-dev libzbar-dev
  xvfb xauth
  # bench/codec_vs_protobuf only: nothing else links protobuf
  protobuf-compiler libprotobuf-dev
)
# Regenerating the skins and sounds (make skins, make sounds) needs the
# converters; building, testing and running do not.
if [ "${1:-}" = "--art" ]; then
  packages+=(librsvg2-bin sox libsox-fmt-mp3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "bootstrap: missing ${missing[*]}; run as root or install sudo and give this user sudo rights" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
