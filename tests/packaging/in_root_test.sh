#!/bin/bash
# in_root_test.sh <folder>: run inside the clean Debian root of
# debian_root_test.sh, where only the installed packages provide the
# libraries, the headers, norvoctl and the simulator. <folder> holds the
# consumer's sources and the tests' broker.
set -euo pipefail
folder="$1"
cd "$folder"
export HOME="$folder"

fail() {
    echo "in the clean root: $*" >&2
    exit 1
}

# The versions: norvoctl's own and those the installed libraries report, all
# the packages' version.
version="$(dpkg-query -W -f='${Version}' libnorvoclient1)"
expected="norvoctl $version
libnorvoclient $version (SOVERSION 1)
libdorviutil $version (SOVERSION 1)"
reported="$(norvoctl --version 2>/dev/null)" || fail "norvoctl --version failed"
[ "$reported" = "$expected" ] || fail "norvoctl --version printed
$reported
instead of
$expected"
echo "norvoctl --version:"
echo "$reported"

# The consumer through the CMake package, from the system's prefix alone.
cmake -S consumer -B build-cmake -DNORVO_TEST_BROKER="$folder/cmpi_test_broker.cpp" >cmake.log 2>&1 ||
    { cat cmake.log; fail "configuring the consumer with find_package(Norvo) failed"; }
cmake --build build-cmake >>cmake.log 2>&1 || { cat cmake.log; fail "building the CMake consumer failed"; }

# The same through pkg-config, with no flag of our own but the broker's.
mkdir -p build-pc
# shellcheck disable=SC2207 # the flags are words
flags=($(pkg-config --cflags --libs dorviutil norvoclient)) || fail "pkg-config knows no dorviutil or norvoclient"
c++ -o build-pc/consumer consumer/consumer.cpp cmpi_test_broker.cpp -I"$folder" "${flags[@]}" -ldl ||
    fail "building the pkg-config consumer failed"
c++ -shared -fPIC -fvisibility=hidden -fvisibility-inlines-hidden -o build-pc/libNorvoConsumer.so \
    consumer/provider.cpp "${flags[@]}" || fail "building the pkg-config provider failed"

# Each loads the libraries of the packages.
for program in build-cmake/consumer build-pc/consumer; do
    if ldd "$program" | grep -E 'lib(norvoclient|dorviutil|cmpiCppImpl)\.so' |
        grep -vqE '=> /(usr/)?lib/x86_64-linux-gnu/'; then
        ldd "$program" >&2
        fail "$program loads libraries from outside the packages"
    fi
done

# Against the simulator of its package, through the helpers it ships.
helpers=/usr/libexec/norvo
run() {
    "$helpers/with-simulated-nas" --simulator nas-simulator --write-inventory "$helpers/write-inventory" \
        --state /usr/share/norvo/nas-state.json -- "$@"
}
run build-cmake/consumer ZARN:ZN2024A0001 "$folder/build-cmake/libNorvoConsumer.so" ||
    fail "the CMake consumer failed against the simulator"
run build-pc/consumer ZARN:ZN2024A0001 "$folder/build-pc/libNorvoConsumer.so" ||
    fail "the pkg-config consumer failed against the simulator"
listing="$(run norvoctl nas 2>/dev/null)" || fail "norvoctl nas failed"
grep -q 'ZARN:ZN2024A0001' <<<"$listing" || fail "norvoctl nas does not list the simulated NAS:
$listing"
echo "norvoctl nas:"
echo "$listing"
checked="$(run norvoctl check 2>/dev/null)" || fail "norvoctl check failed:
$checked"
echo "norvoctl check:"
echo "$checked"
echo "clean root: OK"
