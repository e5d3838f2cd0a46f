#!/usr/bin/env bash
# installed_test.sh <project build dir> <scratch dir> <with-simulated-nas> <nas-simulator>
#                   <write-inventory> <state>
#
# cmake --install puts norvoctl into bin/ of the prefix; it loads the
# libraries installed beside it and checks the simulated NAS.
set -euo pipefail
build="$1" scratch="$2" runner="$3" simulator="$4" writer="$5" state="$6"

rm -rf "$scratch"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch.install.log" 2>&1 ||
    { cat "$scratch.install.log"; exit 1; }
program="$prefix/bin/norvoctl"
[ -x "$program" ] || { echo "no $program after the install" >&2; exit 1; }
if ldd "$program" | grep -E 'lib(norvoclient|dorviutil)\.so' | grep -vqF "=> $prefix/"; then
    ldd "$program" >&2
    echo "the installed norvoctl loads libraries from outside $prefix" >&2
    exit 1
fi
"$program" --help | grep -q '^Usage: norvoctl ' || { echo "no usage from $program --help" >&2; exit 1; }
"$runner" --simulator "$simulator" --write-inventory "$writer" --state "$state" -- \
    "$program" check >"$scratch/check.out"
grep -qE '^  ZARN:ZN2024A0001 +192\.0\.2\.10 +OK ' "$scratch/check.out" ||
    { cat "$scratch/check.out" >&2; echo "the installed norvoctl did not check the NAS" >&2; exit 1; }
echo "norvoctl installed_test: $program checks the simulated NAS"
