#!/usr/bin/env bash
# consumer_test.sh <cmake|pkg-config> <project build dir> <scratch dir> <consumer source dir>
set -euo pipefail
method="$1" build="$2" scratch="$3" source="$4"

rm -rf "$scratch"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" > "$scratch.install.log" 2>&1 ||
    { cat "$scratch.install.log"; exit 1; }

case "$method" in
cmake)
    cmake -S "$source" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$prefix"
    cmake --build "$scratch/consumer"
    program="$scratch/consumer/consumer"
    ;;
pkg-config)
    export PKG_CONFIG_PATH="$prefix/lib/pkgconfig:$prefix/lib/x86_64-linux-gnu/pkgconfig"
    mkdir -p "$scratch/consumer"
    # shellcheck disable=SC2046
    c++ -o "$scratch/consumer/consumer" "$source/consumer.cpp" \
        $(pkg-config --cflags --libs dorviutil norvoclient) -Wl,-rpath,"$(pkg-config --variable=libdir norvoclient)"
    program="$scratch/consumer/consumer"
    ;;
esac

ZARN_REGISTRY_FILE="$scratch/absent.reg" "$program"
