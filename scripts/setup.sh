#!/usr/bin/env bash
# Installs the build and test dependencies from Debian's packages.
# Idempotent: when every package is present it does nothing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  libgtest-dev googletest zlib1g-dev
  poppler-utils xvfb xauth fonts-dejavu-core
  clang libclang-rt-14-dev clang-format ninja-build lld
  libemf2svg-dev libwmf-dev fonts-urw-base35
  libreoffice-dev libreoffice-calc-nogui
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
