#!/usr/bin/env bash
# Installs the Debian packages Kvadrix needs, and only those that are missing. Without
# an argument: what building, running and packaging the game takes (`make run`,
# `make package`). With --test: also every tool the tests, benchmarks and the fuzzer
# use (`make test`, `make bench`, `make fuzz`). Safe to run again and again. Where
# Debian releases name a package differently, "a|b" takes the first one the archive
# has. With --why-not GOAL (the Makefile's first question): one line saying what to
# run instead when packages are missing and this user can neither install them nor sudo.
set -euo pipefail

why_not=
if [[ "${1:-}" == --why-not ]]; then
    why_not=${2:?usage: $0 --why-not GOAL [--test]}
    shift 2
fi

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
        # a headless Wayland compositor, and Qt's platform for it
        weston qt6-wayland
        # a screen reader's view over a private AT-SPI bus
        dbus at-spi2-core python3-pyatspi
        # the Orca screen reader itself, speaking through speech-dispatcher and espeak-ng,
        # with the desktop's accessibility switches in dconf
        orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng dconf-cli dconf-service libglib2.0-bin
        # sound through private sound servers: PulseAudio, and PipeWire as Debian's
        # desktops run it (pw-dump and pw-cli come with pipewire-bin)
        pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber
        # the installed files and the package
        appstream desktop-file-utils lintian man-db
        # sanitizers and the fuzzer
        clang libclang-rt-dev llvm # llvm: llvm-symbolizer, for the reports' symbols
        # every image plugin a player's machine may have, so that the tests prove the
        # picture reader refuses what they decode
        qt6-image-formats-plugins 'qt6-svg-plugins|libqt6svg6' qt6-image-formats-plugin-pdf
    )
elif [[ $# -gt 0 ]]; then
    echo "usage: $0 [--why-not GOAL] [--test]" >&2
    exit 2
fi

installed() { [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" == "install ok installed" ]]; }
missing=()
for choice in "${packages[@]}"; do
    IFS='|' read -r -a names <<<"$choice"
    found=
    for name in "${names[@]}"; do installed "$name" && found=1; done
    [[ -n "$found" ]] || missing+=("$choice")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        message="installing the packages Kvadrix needs takes root, and there is no sudo:"
        message+=" run  su -c 'scripts/install-deps.sh${1:+ $1}'  (root's password), then  ${why_not:-$0${1:+ $1}}  again"
        [[ -n "$why_not" ]] && { echo "$message"; exit 0; }
        echo "$0: $message" >&2
        exit 1
    fi
    sudo=(sudo)
fi
[[ -z "$why_not" ]] || exit 0

"${sudo[@]}" apt-get update -qq
# The first name of each choice that this release's archive offers.
chosen=()
for choice in "${missing[@]}"; do
    IFS='|' read -r -a names <<<"$choice"
    for name in "${names[@]}"; do
        [[ "$(apt-cache policy "$name" | sed -n 's/^ *Candidate: //p')" =~ ^(|\(none\))$ ]] && continue
        chosen+=("$name")
        continue 2
    done
    echo "$0: no release of Debian that this machine's apt knows offers ${names[*]}" >&2
    exit 1
done
# Sound servers enable their per-user units for every user as they are installed;
# the tests start them by hand, so whatever the install enabled is disabled again and
# nobody's login is changed.
user_units() { find /etc/systemd/user -type l -printf '%l\n' 2>/dev/null | xargs -r -n1 basename | sort -u; }
units_before=$(user_units)
echo "Installing: ${chosen[*]}"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${chosen[@]}"
enabled=$(comm -13 <(echo "$units_before") <(user_units))
# shellcheck disable=SC2086
[[ -z "$enabled" ]] || "${sudo[@]}" systemctl --global disable --quiet $enabled
