#!/usr/bin/env bash
# abi_exports_test.sh OBJDUMP DLL BASELINE
#
# The export table of a DLL against its committed baseline (abi/windows/):
# a name gone from the table breaks every provider that imports it, so it
# fails; new names are additions, printed. An incompatible change raises
# SOVERSION and re-takes the baseline (scripts/abi-update-windows) in the
# same commit.
set -euo pipefail

objdump="$1" dll="$2" baseline="$3"

exports="$(mktemp)"
expected="$(mktemp)"
trap 'rm -f "$exports" "$expected"' EXIT
"$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^\s*\[ *[0-9]*\] //p' | LC_ALL=C sort -u >"$exports"
grep -v '^#' "$baseline" | LC_ALL=C sort -u >"$expected"
[ -s "$exports" ] || { echo "$dll: no exports read" >&2; exit 1; }

removed="$(LC_ALL=C comm -23 "$expected" "$exports")"
added="$(LC_ALL=C comm -13 "$expected" "$exports")"
if [ -n "$added" ]; then
    echo "$(basename "$dll"): exports added since the baseline:"
    sed 's/^/  [A] /' <<<"$added"
fi
if [ -n "$removed" ]; then
    echo "$(basename "$dll"): exports of the baseline that are gone:" >&2
    sed 's/^/  [D] /' <<<"$removed" >&2
    exit 1
fi
echo "$(basename "$dll"): $(wc -l <"$exports") exports, none of the baseline's gone"
