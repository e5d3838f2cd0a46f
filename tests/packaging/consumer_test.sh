#!/usr/bin/env bash
# consumer_test.sh <cmake|pkg-config> <project build dir> <scratch dir> <consumer source dir>
#                  <with-simulated-nas> <nas-simulator> <write-inventory> <state> <system name>
#                  <test broker source>
set -euo pipefail
method="$1" build="$2" scratch="$3" source="$4"
runner="$5" simulator="$6" writer="$7" state="$8" system="$9" broker="${10}"

rm -rf "$scratch"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" > "$scratch.install.log" 2>&1 ||
    { cat "$scratch.install.log"; exit 1; }

# The client library speaks HTTP with libcurl and reads XML with a scanner of
# its own; the XML-RPC library of the peers in the tests and the XML parser
# its scanner is checked against are none of its dependencies.
needed="$(readelf -d "$(find "$prefix" -name 'libnorvoclient.so.1' | head -n 1)" | grep NEEDED)"
for library in libcurl libglog; do
    grep -q "$library" <<< "$needed" || { echo "libnorvoclient does not link $library:" >&2; echo "$needed" >&2; exit 1; }
done
for library in xmlrpc libexpat; do
    if grep -q "$library" <<< "$needed"; then
        echo "libnorvoclient links $library:" >&2
        echo "$needed" >&2
        exit 1
    fi
done

# The support library is built on the CMPI package's classes, which are
# installed beside it.
dorviutil="$(find "$prefix" -name 'libdorviutil.so.1' | head -n 1)"
if ! readelf -d "$dorviutil" | grep -qF '[libcmpiCppImpl.so.0]'; then
    readelf -d "$dorviutil" >&2
    echo "libdorviutil does not link libcmpiCppImpl.so.0" >&2
    exit 1
fi

case "$method" in
cmake)
    cmake -S "$source" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
        -DNORVO_TEST_BROKER="$broker"
    cmake --build "$scratch/consumer"
    program="$scratch/consumer/consumer"
    provider="$scratch/consumer/libNorvoConsumer.so"
    ;;
pkg-config)
    export PKG_CONFIG_PATH="$prefix/lib/pkgconfig:$prefix/lib/x86_64-linux-gnu/pkgconfig"
    mkdir -p "$scratch/consumer"
    # Everything a provider needs, the CMPI headers, their platform and
    # libcmpiCppImpl included, comes from the package's flags.
    # shellcheck disable=SC2046
    flags=($(pkg-config --cflags --libs dorviutil norvoclient))
    libdir="$(pkg-config --variable=libdir norvoclient)"
    c++ -o "$scratch/consumer/consumer" "$source/consumer.cpp" "$broker" -I"$(dirname "$broker")" \
        "${flags[@]}" -ldl -Wl,-rpath,"$libdir"
    c++ -shared -fPIC -fvisibility=hidden -fvisibility-inlines-hidden \
        -o "$scratch/consumer/libNorvoConsumer.so" "$source/provider.cpp" "${flags[@]}" \
        -Wl,-rpath,"$libdir"
    program="$scratch/consumer/consumer"
    provider="$scratch/consumer/libNorvoConsumer.so"
    ;;
esac

# With hidden symbols, the provider exports its factory function and nothing
# of its own (the standard library's templates keep their default
# visibility).
exported="$(nm -D --defined-only "$provider" | awk '{print $3}')"
if ! grep -qx 'NorvoConsumer_Create_MethodMI' <<< "$exported" ||
    grep -q 'ConsumerProvider' <<< "$exported"; then
    echo "the provider exports, instead of its factory function:" >&2
    echo "$exported" >&2
    exit 1
fi

# The installed libraries are the ones loaded, not those of the build tree.
if ldd "$program" | grep -E 'lib(norvoclient|dorviutil)\.so' | grep -vqF "=> $prefix/"; then
    ldd "$program" >&2
    echo "the consumer loads libraries from outside $prefix" >&2
    exit 1
fi
"$runner" --simulator "$simulator" --write-inventory "$writer" --state "$state" -- \
    "$program" "$system" "$provider"
