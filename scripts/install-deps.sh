#!/usr/bin/env bash
# Installs the Debian packages Kvadrix needs, and only those that are missing. Without
# an argument: what building, running and packaging the game takes (`make run`,
# `make package`). With --test: also every tool the tests, benchmarks and the fuzzer
# use (`make test`, `make bench`, `make fuzz`). Safe to run again and again.
set -euo pipefail

packages=(
    # build
    g++ make cmake pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libsdl2-dev libpulse-dev libxcb1-dev zlib1g-dev
    # run
    qt6-qpa-plugins fonts-dejavu-core
    # package
    dpkg-dev file
)
if [[ "${1:-}" == --test ]]; then
    packages+=(
        # end-to-end tests: a private X server, a window manager, real input, screenshots
        xvfb xauth xdotool x11-utils openbox imagemagick libxtst-dev
        # a screen reader's view over a private AT-SPI bus
        dbus at-spi2-core python3-pyatspi
        # sound through a private sound server
        pulseaudio pulseaudio-utils
        # the installed files and the package
        appstream desktop-file-utils lintian man-db
        # sanitizers and the fuzzer
        clang libclang-rt-14-dev
        # every image plugin a player's machine may have, so that the tests prove the
        # picture reader refuses what they decode
        qt6-image-formats-plugins libqt6svg6 qt6-image-formats-plugin-pdf
    )
elif [[ $# -gt 0 ]]; then
    echo "usage: $0 [--test]" >&2
    exit 2
fi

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
