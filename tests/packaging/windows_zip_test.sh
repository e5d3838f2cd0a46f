#!/usr/bin/env bash
# windows_zip_test.sh <zip> <source tree> <nas-simulator> <write-inventory> <state>
#
# The Windows zip on a clean host: unpacked into an empty folder of a fresh
# Wine prefix, with no cache and no toolchain on the paths Wine searches.
# With the registry value naming the data folder of a simulated NAS (the
# Linux simulator on the loopback Wine shares): norvoctl.exe --version, nas
# and check from the zip's bin folder, and a consumer built with mingw-w64
# against the unpacked zip alone, which loads both DLLs and logs in. Runs in
# a network namespace of its own.
set -euo pipefail

if [ -z "${NORVO_ZIP_TEST_NAMESPACE:-}" ]; then
    exec unshare --net -- env NORVO_ZIP_TEST_NAMESPACE=1 \
        bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

zip="$(realpath "$1")" source="$(realpath "$2")"
simulator="$(realpath "$3")" writer="$(realpath "$4")" state="$(realpath "$5")"
version="$(sed -n 's/^project(Norvo VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")"

fail() {
    echo "windows zip: $*" >&2
    exit 1
}

scratch="$(mktemp -d -t norvo-zip.XXXXXX)"
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

export WINEPREFIX="$scratch/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH DISPLAY
mkdir -p "$WINEPREFIX"
# Started apart, with its output going nowhere: the services of Wine's first
# process would otherwise hold this script's output open.
"$wineserver" -p
"$wine64" wineboot --init >/dev/null 2>&1 </dev/null

drive="$WINEPREFIX/drive_c"
mkdir -p "$drive/norvo"
[ -z "$(ls -A "$drive/norvo")" ] || fail "the folder to unpack into is not empty"
unzip -q "$zip" -d "$drive/norvo"
unpacked="$(echo "$drive"/norvo/norvo-*-windows-x86_64)"
[ -d "$unpacked/bin" ] || fail "the zip has no bin folder"
bin_windows="C:\\norvo\\$(basename "$unpacked")\\bin"

# The consumer, from the unpacked headers, import libraries and CMake package
# only: the cross prefix of the toolchain file is the unpacked folder.
if ! cmake -S "$source/tests/packaging/windows_consumer" -B "$scratch/consumer" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
    -DNORVO_WINDOWS_PREFIX="$unpacked" -DCMAKE_PREFIX_PATH="$unpacked" \
    -DCMAKE_BUILD_TYPE=Release >"$scratch/consumer.log" 2>&1 ||
    ! cmake --build "$scratch/consumer" >>"$scratch/consumer.log" 2>&1; then
    cat "$scratch/consumer.log" >&2
    fail "building the consumer against the zip failed"
fi
# The same through the zip's pkg-config files.
# shellcheck disable=SC2207 # the flags are words
flags=($(PKG_CONFIG_LIBDIR="$unpacked/lib/pkgconfig" pkg-config --cflags --libs dorviutil norvoclient)) ||
    fail "pkg-config cannot read the zip's dorviutil and norvoclient"
x86_64-w64-mingw32-g++-posix -o "$scratch/consumer-pc.exe" \
    "$source/tests/packaging/windows_consumer/consumer.cpp" "${flags[@]}" ||
    fail "building the consumer with the zip's pkg-config flags failed"
mkdir -p "$drive/consumer"
cp "$scratch/consumer/consumer.exe" "$scratch/consumer-pc.exe" "$drive/consumer/"

# wine <program> <arguments...>: its output without Windows' line ends.
wine() {
    /usr/lib/wine/wine64 "$@" | tr -d "\r"
    return "${PIPESTATUS[0]}"
}

expected="norvoctl $version
libnorvoclient $version (SOVERSION ${version%%.*})
libdorviutil $version (SOVERSION ${version%%.*})"
reported="$(wine "$bin_windows\\norvoctl.exe" --version 2>/dev/null)" || fail "norvoctl.exe --version failed"
[ "$reported" = "$expected" ] || fail "norvoctl.exe --version printed
$reported
instead of
$expected"
echo "norvoctl.exe --version:"
echo "$reported"

# Run inside the simulated NAS's set-up: its inventory copied to the data
# folder of a Windows host, which the registry value names.
cat >"$scratch/on-windows-host" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
data="$WINEPREFIX/drive_c/ProgramData/Zarn"
mkdir -p "$data"
cp "$(dirname "$ZARN_REGISTRY_FILE")/NasInfoList.xml" "$data/"
unset ZARN_REGISTRY_FILE
/usr/lib/wine/wine64 reg add 'HKLM\SOFTWARE\ZARN\DORVI' /v ProgramData /t REG_SZ \
    /d 'C:\ProgramData\Zarn' /reg:64 /f >/dev/null 2>&1
exec "$@"
EOF
chmod +x "$scratch/on-windows-host"
export -f wine
run() {
    "$source/examples/provider_walk/with-simulated-nas" --simulator "$simulator" \
        --write-inventory "$writer" --state "$state" -- "$scratch/on-windows-host" "$@"
}

listing="$(run bash -c 'wine "$0\\norvoctl.exe" nas' "$bin_windows")" ||
    fail "norvoctl.exe nas failed: $listing"
grep -q 'ZARN:ZN2024A0001' <<<"$listing" || fail "norvoctl.exe nas does not list the simulated NAS:
$listing"
echo "norvoctl.exe nas:"
echo "$listing"
checked="$(run bash -c 'wine "$0\\norvoctl.exe" check' "$bin_windows" 2>/dev/null)" ||
    fail "norvoctl.exe check failed: $checked"
echo "norvoctl.exe check:"
echo "$checked"

# The consumer finds the DLLs as a host's program does, on PATH: the zip's
# bin folder and nothing else.
for consumer in consumer consumer-pc; do
    consumed="$(run env WINEPATH="$bin_windows" bash -c 'wine "C:\\consumer\\$0.exe"' "$consumer")" ||
        fail "$consumer.exe failed: $consumed"
    if ! grep -qx "libnorvoclient $version (SOVERSION ${version%%.*})" <<<"$consumed" ||
        ! grep -q '^NAS ZN2024A0001: ' <<<"$consumed"; then
        fail "$consumer.exe printed:
$consumed"
    fi
    echo "$consumer.exe:"
    echo "$consumed"
done
echo "windows zip: OK"
