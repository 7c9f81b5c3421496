#!/usr/bin/env bash
# Installs everything the build, the tests and the demo run need, from
# Debian packages only. Skips apt when every package is already present.
set -euo pipefail
pkgs=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
      libsdl2-dev libstb-dev libadplug-dev
      clang libclang-rt-14-dev vorbis-tools libvorbis-dev
      xvfb xauth x11-utils x11-apps zenity)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
