#!/usr/bin/env bash
# debian_root_test.sh <folder of the .deb packages> <source tree>
#
# The Debian packages on a clean Debian 12: a root made by mmdebstrap from the
# package sources this machine's apt uses, in a scratch folder that is removed
# afterwards, with g++, cmake, make and pkg-config and our packages installed
# by apt (which fetches what they depend on). Inside it, without network and
# with nothing but the installed packages (in_root_test.sh): norvoctl
# --version, a provider-style consumer through find_package(Norvo) and
# through pkg-config, and norvoctl nas and check, each against nas-simulator
# from its package. This machine's own packages stay as they are.
#
# Needs root (mmdebstrap --mode=root, chroot) and the network to the mirror;
# installs mmdebstrap, and eatmydata, which spares dpkg its syncs in the
# scratch root, through scripts/install-deps.
# NORVO_DEBIAN_ROOT_CACHE keeps the root's downloaded packages between runs
# (default ${XDG_CACHE_HOME:-$HOME/.cache}/norvo-package/debian-root).
set -euo pipefail

debs="$(cd "$1" && pwd)" source="$(cd "$2" && pwd)"
cache="${NORVO_DEBIAN_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/norvo-package/debian-root}"

if [ "$(id -u)" -ne 0 ]; then
    echo "debian_root_test: needs root (mmdebstrap --mode=root and chroot)" >&2
    exit 1
fi

"$source/scripts/install-deps" mmdebstrap eatmydata >&2

packages=()
for deb in "$debs"/*.deb; do
    case "$deb" in
    *-dbgsym_*) ;;
    *) packages+=("--include=$deb") ;;
    esac
done
if [ ${#packages[@]} -eq 0 ]; then
    echo "debian_root_test: no .deb packages in $debs" >&2
    exit 1
fi

sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list

scratch="$(mktemp -d /var/tmp/norvo-debian-root.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
target="$scratch/root"

# The cache: copied into the root's archive folder before apt runs, and what
# apt fetched copied back before mmdebstrap empties the folder. Its files
# are root's, so apt fetches as root rather than as its sandbox user.
mkdir -p "$cache"
exec 9>"$cache.lock"
flock 9
mmdebstrap --variant=apt --mode=root --quiet \
    --include=g++,cmake,make,pkg-config "${packages[@]}" \
    --hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount \
    --hook-dir=/usr/share/mmdebstrap/hooks/eatmydata \
    --aptopt='APT::Sandbox::User "root"' \
    --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
    --setup-hook="sync-in $cache /var/cache/apt/archives/" \
    --customize-hook="sync-out /var/cache/apt/archives $cache" \
    bookworm "$target" "$sources"
flock -u 9

mkdir -p "$target/tmp/norvo-test"
cp "$source/tests/packaging/in_root_test.sh" "$target/tmp/norvo-test/"
cp -r "$source/tests/packaging/consumer" "$target/tmp/norvo-test/consumer"
cp "$source/tests/support/cmpi_test_broker.cpp" "$source/tests/support/cmpi_test_broker.h" \
    "$target/tmp/norvo-test/"

# A loopback of its own for the simulator's port; /proc and /dev as a
# running system has them, unmounted when the namespace ends.
unshare --net --mount --pid --fork -- bash -c '
    set -e
    ip link set lo up
    mount -t proc proc "$1/proc"
    mount --rbind /dev "$1/dev"
    exec chroot "$1" /bin/bash /tmp/norvo-test/in_root_test.sh /tmp/norvo-test
' debian-root "$target"
