#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kvadrix need,
# and only those that are missing. Safe to run again and again.
set -euo pipefail

packages=(
    # build
    g++ make cmake pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libsdl2-dev libxcb1-dev
    # run
    qt6-qpa-plugins fonts-dejavu-core
    # test and benchmark
    libxtst-dev xvfb xauth xdotool x11-utils openbox imagemagick pulseaudio pulseaudio-utils appstream desktop-file-utils dpkg-dev file
    clang libclang-rt-14-dev
    # every image plugin a player's machine may have, so that the tests prove the
    # picture reader refuses what they decode
    qt6-image-formats-plugins libqt6svg6 qt6-image-formats-plugin-pdf
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
