#!/usr/bin/env bash
# consumer_test.sh <cmake|pkg-config> <project build dir> <scratch dir> <consumer source dir>
#                  <with-simulated-nas> <nas-simulator> <write-inventory> <state> <system name>
set -euo pipefail
method="$1" build="$2" scratch="$3" source="$4"
runner="$5" simulator="$6" writer="$7" state="$8" system="$9"

rm -rf "$scratch"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" > "$scratch.install.log" 2>&1 ||
    { cat "$scratch.install.log"; exit 1; }

# The client library speaks HTTP with libcurl and reads XML with expat; the
# XML-RPC library of the peers in the tests is none of its dependencies.
needed="$(readelf -d "$(find "$prefix" -name 'libnorvoclient.so.1' | head -n 1)" | grep NEEDED)"
for library in libcurl libexpat libglog; do
    grep -q "$library" <<< "$needed" || { echo "libnorvoclient does not link $library:" >&2; echo "$needed" >&2; exit 1; }
done
if grep -q xmlrpc <<< "$needed"; then
    echo "libnorvoclient links xmlrpc-c:" >&2
    echo "$needed" >&2
    exit 1
fi

case "$method" in
cmake)
    cmake -S "$source" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$prefix"
    cmake --build "$scratch/consumer"
    program="$scratch/consumer/consumer"
    ;;
pkg-config)
    export PKG_CONFIG_PATH="$prefix/lib/pkgconfig:$prefix/lib/x86_64-linux-gnu/pkgconfig"
    mkdir -p "$scratch/consumer"
    # The CMPI layer's headers are included by bare name, as a CMPI package's are.
    # shellcheck disable=SC2046
    c++ -o "$scratch/consumer/consumer" "$source/consumer.cpp" \
        -I"$(pkg-config --variable=includedir dorviutil)/cmpi" \
        $(pkg-config --cflags --libs dorviutil norvoclient) -Wl,-rpath,"$(pkg-config --variable=libdir norvoclient)"
    program="$scratch/consumer/consumer"
    ;;
esac

# The installed libraries are the ones loaded, not those of the build tree.
if ldd "$program" | grep -E 'lib(norvoclient|dorviutil)\.so' | grep -vqF "=> $prefix/"; then
    ldd "$program" >&2
    echo "the consumer loads libraries from outside $prefix" >&2
    exit 1
fi
"$runner" --simulator "$simulator" --write-inventory "$writer" --state "$state" -- \
    "$program" "$system"
