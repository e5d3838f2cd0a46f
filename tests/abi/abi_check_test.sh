#!/usr/bin/env bash
# abi_check_test.sh <c++ compiler> <scratch dir> <fixture dir> <scripts/lib/abi-common>
# Builds the fixture library once as the baseline and once per case below
# with one change, and runs the ABI check's comparison on each: additions and
# changes behind the public headers pass, every break is reported.
set -euo pipefail
compiler="$1" scratch="$2" fixture="$3"
# shellcheck source=SCRIPTDIR/../../scripts/lib/abi-common
source "$4"

rm -rf "$scratch"
mkdir -p "$scratch"

# build <library> <extra compiler flags>...
build() {
    local library="$1"
    shift
    "$compiler" -std=c++17 -g -O2 -fPIC -shared -fvisibility=hidden -fvisibility-inlines-hidden \
                -Wall -Wextra -Wpedantic -Werror -I"$fixture/include" -Wl,-soname,libsample.so.1 "$@" \
                -o "$scratch/$library" "$fixture/sample.cpp"
}

build libsample.so
abi_dump "$scratch/libsample.so" "$scratch/baseline.xml" "$fixture/include"

failures=0
# case, compiler flags of the change, expected result, a text that the
# report must hold
while read -r case flags expected needle; do
    build "$case.so" "$flags"
    result=pass
    report="$(abi_compare "$scratch/baseline.xml" "$scratch/$case.so" "$fixture/include" 2>&1)" ||
        result=fail
    if [ "$result" != "$expected" ] || ! grep -qF -- "$needle" <<< "$report"; then
        echo "FAILED $case: expected $expected with '$needle', got $result:"
        echo "$report"
        failures=$((failures + 1))
    else
        echo "ok $case: $result"
    fi
done <<'CASES'
unchanged          -DSAMPLE_NONE               pass  same as the baseline
impl-changed       -DSAMPLE_IMPL_CHANGED       pass  same as the baseline
function-added     -DSAMPLE_FUNCTION_ADDED     pass  sample::Revision()
variable-added     -DSAMPLE_VARIABLE_ADDED     pass  sample::defaultCount
error-added        -DSAMPLE_ERROR_ADDED        pass  _ZTIN6sample12TimeoutErrorE
member-added       -DSAMPLE_MEMBER_ADDED       fail  std::string label
virtual-added      -DSAMPLE_VIRTUAL_ADDED      fail  vtable offset
parameter-changed  -DSAMPLE_PARAMETER_CHANGED  fail  MakeRecord(const std::string&, int)
function-removed   -DSAMPLE_FUNCTION_REMOVED   fail  sample::Version()
error-hidden       -DSAMPLE_ERROR_HIDDEN       fail  _ZTIN6sample5ErrorE
soname-changed     -Wl,-soname,libsample.so.2  fail  libsample.so.2
CASES
exit $((failures != 0))
