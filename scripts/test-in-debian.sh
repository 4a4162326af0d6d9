#!/usr/bin/env bash
# Runs the README's test command on another Debian release, in a root of
# that release made with mmdebstrap:
#
#   scripts/test-in-debian.sh 13 [scripts/test.sh arguments...]
#
# Needs root. The root is kept under $TAVRIN_DEBIAN_ROOTS (default
# /var/cache/tavrin) with the packages the set-up installed in it and a
# compiler cache, and made anew only when the set-up's package list changes.
# Each run copies this checkout into it and runs scripts/test.sh there, in a
# mount and process namespace of its own: the root bound onto itself and made
# the namespace's root (so the tests' own private namespaces work inside it),
# proc, sys, dev, and a fresh /tmp and /run. Nothing is mounted on the
# machine's own tree, and when the run ends, however it ends, its namespaces
# go with every mount and process in them. Exits with the test command's
# status.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout="$PWD"

declare -A suites=([12]=bookworm [13]=trixie)
release="${1:-}"
suite="${suites[$release]:-}"
[[ -n $suite ]] || { echo "usage: scripts/test-in-debian.sh 12|13 [test arguments...]" >&2; exit 2; }
shift
[[ $(id -u) -eq 0 ]] || { echo "scripts/test-in-debian.sh needs root (mmdebstrap, mounts)" >&2; exit 2; }

if ! command -v mmdebstrap >/dev/null || ! command -v rsync >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        mmdebstrap debian-archive-keyring rsync >/dev/null
fi

home="${TAVRIN_DEBIAN_ROOTS:-/var/cache/tavrin}/debian-$release"
root="$home/root"
mkdir -p "$home"
# One run at a time per root.
exec {lock}>"$home/lock"
flock "$lock"

# The root is made anew when the package list changes: the set-up inside
# installs only what is missing, so a root made for an older list keeps what
# that list named.
# What the root is made with (umount comes with mount, which the minimal
# root leaves out), then the set-up's list.
base_packages=ca-certificates,procps,util-linux,mount,mawk
stamp="$({ echo "$base_packages"; scripts/setup.sh --tests --list-packages | sort; } | sha256sum | cut -c1-16)"
if [[ ! -f $home/stamp || $(cat "$home/stamp") != "$stamp" || ! -x $root/bin/bash ]]; then
    echo "Making a Debian $release ($suite) root in $root..."
    rm -rf "$root" "$root.new" "$home/stamp"
    mirror=http://deb.debian.org/debian
    mmdebstrap --variant=apt --quiet \
        --include="$base_packages" \
        "$suite" "$root.new" \
        "deb $mirror $suite main" "deb $mirror $suite-updates main" \
        "deb http://deb.debian.org/debian-security $suite-security main"
    mv "$root.new" "$root"
    echo "$stamp" >"$home/stamp"
fi

# mmdebstrap writes neither; the tests' local page servers need localhost.
printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n' >"$root/etc/hosts"
[[ -s $root/etc/machine-id ]] || systemd-id128 new >"$root/etc/machine-id" 2>/dev/null ||
    od -An -N16 -tx1 /dev/urandom | tr -d ' \n' >"$root/etc/machine-id"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# This checkout, as it stands, without its build trees; the root keeps its
# own build tree and compiler cache between runs. Files are compared by
# content and a changed one gets the time of the copy, not of its source, so
# the root's build tree always sees it as newer than what it built before.
mkdir -p "$root/src" "$root/.host"
rsync -rlp --checksum --delete --exclude='/build*/' --exclude='/.git/' "$checkout/" "$root/src/tavrin/"

inner='
set -euo pipefail
mount --bind "$ROOT" "$ROOT"
mount -t proc proc "$ROOT/proc"
mount --rbind /sys "$ROOT/sys"
mount --rbind /dev "$ROOT/dev"
mount -t tmpfs -o mode=1777 tmpfs "$ROOT/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$ROOT/tmp"
# What the system makes at boot for X servers and session managers.
mkdir -m 1777 "$ROOT/tmp/.X11-unix" "$ROOT/tmp/.ICE-unix"
mount -t tmpfs -o mode=755 tmpfs "$ROOT/run"
# The root becomes the root of the namespace and the tree of the machine is
# let go: a chroot would do for the programs, but the kernel refuses a
# chrooted process a user namespace of its own, which the store tests make.
cd "$ROOT"
pivot_root . .host
exec /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb CI="${CI:-}" CCACHE_DIR=/var/cache/ccache \
    /bin/bash -c "umount -l /.host && cd /src/tavrin && exec scripts/test.sh \"\$@\"" test.sh "$@"
'
status=0
ROOT="$root" unshare --mount --pid --fork --kill-child --propagation private \
    bash -c "$inner" inner "$@" &
lane=$!
# Stopped from outside, the lane goes too: its namespaces end with it, and
# every process and mount in them.
trap 'kill -KILL "$lane" 2>/dev/null' EXIT
trap 'exit 143' TERM INT HUP
wait "$lane" || status=$?
trap - EXIT
echo "Debian $release: the test command ended with status $status."
exit "$status"
