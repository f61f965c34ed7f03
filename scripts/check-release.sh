#!/usr/bin/env bash
# Plays a newcomer on a fresh Debian machine of the named release: a minimal root
# made by debootstrap from the Debian archive this machine's apt uses, in which the
# newcomer installs make and git, clones the repository's current commit, tries
# `make run` as a user without root, then as root builds the game with `make game`,
# installs and uninstalls it as the README says, runs the whole `make test`, and
# finally `make run` on a private X server. Compiler warnings count as errors.
#
#     sudo scripts/check-release.sh bookworm|trixie
#
# The bare root is made once and kept in $ROOTS/RELEASE.base (and the packages
# downloaded in $ROOTS/RELEASE.debs); every check runs in a fresh copy-on-write layer over it,
# thrown away afterwards unless KEEP_ROOT=1. MIRROR overrides the archive.
set -euo pipefail

RELEASE=${1:?usage: $0 bookworm|trixie}
ROOTS=${ROOTS:-/var/tmp/kvadrix-roots}
SOURCE=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
[[ $(id -u) -eq 0 ]] || { echo "$0: debootstrap, chroot and mount need root: run it as root or with sudo" >&2; exit 1; }
for tool in debootstrap git; do
    command -v "$tool" >/dev/null || { echo "$0: needs $tool (apt-get install $tool)" >&2; exit 1; }
done

# The archive and its security archive as this machine's apt knows them.
archive() { apt-get indextargets --format '$(REPO_URI)' "Label: $1" 'Created-By: Packages' | sort -u | head -n1; }
MIRROR=${MIRROR:-$(archive Debian)}
SECURITY=${SECURITY:-$(archive Debian-Security)}
MIRROR=${MIRROR:-http://deb.debian.org/debian/}
SECURITY=${SECURITY:-http://deb.debian.org/debian-security/}

BASE="$ROOTS/$RELEASE.base"
DEBS="$ROOTS/$RELEASE.debs" # a release's own: apt locks it while it installs
mkdir -p "$DEBS"
if [[ ! -e "$BASE/.complete" ]]; then
    rm -rf "$BASE"
    echo "== debootstrap $RELEASE from $MIRROR"
    debootstrap --variant=minbase --cache-dir="$DEBS" "$RELEASE" "$BASE" "$MIRROR" >"$ROOTS/$RELEASE.debootstrap.log"
    touch "$BASE/.complete"
fi

RUN=$(mktemp -d "$ROOTS/$RELEASE.run.XXXXXX")
ROOT="$RUN/root"
mounted=()
cleanup() {
    local status=$?
    # Whatever the check left running inside the root ends with it.
    for proc in /proc/[0-9]*; do
        [[ "$(readlink "$proc/root" 2>/dev/null)" == "$ROOT" ]] && kill -9 "${proc#/proc/}" 2>/dev/null
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}"
    done
    # Never into a mount that failed to come off.
    [[ -n "${KEEP_ROOT:-}" ]] || grep -qF " $RUN/" /proc/mounts || rm -rf --one-file-system "$RUN"
    exit "$status"
}
trap cleanup EXIT
mount_in() { # TYPE SOURCE TARGET [OPTIONS]
    mkdir -p "$3"
    mount -t "$1" ${4:+-o "$4"} "$2" "$3"
    mounted+=("$3")
}
mkdir -p "$RUN/upper" "$RUN/work"
mount_in overlay overlay "$ROOT" "lowerdir=$BASE,upperdir=$RUN/upper,workdir=$RUN/work"
mount_in sysfs sysfs "$ROOT/sys"
mount_in devtmpfs udev "$ROOT/dev"
mount_in devpts devpts "$ROOT/dev/pts" newinstance,ptmxmode=0666
mount_in tmpfs shm "$ROOT/dev/shm" mode=1777
mount_in tmpfs tmp "$ROOT/tmp" mode=1777
mount_in tmpfs run "$ROOT/run" mode=0755
mount --bind "$DEBS" "$ROOT/var/cache/apt/archives" && mounted+=("$ROOT/var/cache/apt/archives")

cat >"$ROOT/etc/apt/sources.list" <<EOF
deb $MIRROR $RELEASE main
deb $MIRROR $RELEASE-updates main
deb $SECURITY $RELEASE-security main
EOF
# The commit under test, and nothing else of this machine's.
git -C "$SOURCE" bundle create "$ROOT/tmp/kvadrix.bundle" HEAD 2>/dev/null

# Each step in a process namespace of its own, with its own /proc: what runs on this
# machine stays out of sight (a test that looks for another screen reader of its user,
# say), and whatever the step leaves running ends with it.
inside() { unshare --pid --fork --kill-child --mount-proc="$ROOT/proc" chroot "$ROOT" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb "$@"; }
step() { echo "== $RELEASE: $*"; }

step "what the README asks for first: make and git"
inside sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends make git ca-certificates >/dev/null'
inside useradd --create-home player
inside su player -c 'git -c advice.detachedHead=false clone -q /tmp/kvadrix.bundle /home/player/kvadrix'

step "make run as a user without root or sudo says what to run instead"
if output=$(inside su player -c 'cd /home/player/kvadrix && make run' 2>&1); then
    echo "FAIL: make run without root succeeded: $output" >&2; exit 1
fi
[[ $(wc -l <<<"$output") -eq 1 && "$output" == *"su -c"* ]] ||
    { echo "FAIL: make run without root says: $output" >&2; exit 1; }
echo "$output"

step "as root: the game alone, then installed and uninstalled as the README says"
inside mv /home/player/kvadrix /root/kvadrix
inside chown -R root:root /root/kvadrix
inside sh -c 'cd /root/kvadrix && make game WERROR=ON && cmake --install build --prefix /usr/local >/dev/null'
installed=$(inside sh -c 'cd /root/kvadrix && cat build/install_manifest.txt')
[[ -n "$installed" ]] || { echo "FAIL: the install wrote no manifest" >&2; exit 1; }
inside sh -c 'cd /root/kvadrix && xargs -d "\n" rm -f < build/install_manifest.txt'
while read -r file; do
    [[ ! -e "$ROOT$file" ]] || { echo "FAIL: $file is left after the uninstall" >&2; exit 1; }
done <<<"$installed"

step "make test"
inside sh -c 'cd /root/kvadrix && make test WERROR=ON'

step "make run on a private X server: the window comes up, and the game ends on SIGTERM"
inside bash -c 'set -euo pipefail
    cd /root/kvadrix
    exec 3>/tmp/display
    Xvfb -displayfd 3 -nolisten tcp >/tmp/xvfb.log 2>&1 &
    until [[ -s /tmp/display ]]; do sleep 0.1; done
    export DISPLAY=:$(head -n1 /tmp/display) XDG_RUNTIME_DIR=/tmp SDL_AUDIODRIVER=dummy
    make run >/tmp/run.log 2>&1 &
    run=$!
    game=$(timeout 300 xdotool search --sync --onlyvisible --classname kvadrix getwindowpid)
    kill -TERM "$game"
    wait "$run" || { cat /tmp/run.log; exit 1; }'
step "passed"
