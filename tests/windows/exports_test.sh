#!/usr/bin/env bash
# exports_test.sh OBJDUMP CXXFILT DLL VERSION_SCRIPT [ELF_ONLY_PATTERN...]
#
# The exports of a DLL against the list of the version script that makes the
# ELF library's exports: every exported name matches a pattern of the list
# (nothing of the internals leaves the DLL), and every pattern matches an
# export but for those that match an ELF_ONLY_PATTERN (a glob over the
# patterns): what a DLL does not export.
# The export macros alone decide what a DLL exports.
set -euo pipefail

objdump="$1" cxxfilt="$2" dll="$3" script="$4"
shift 4
elf_only=("$@")

# The demangled names of the export table; the version script names streams
# by their typedef, as the linker does.
mapfile -t exports < <(
    "$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^\s*\[ *[0-9]*\] //p' | "$cxxfilt" |
        sed 's/std::basic_ostream<char, std::char_traits<char> >/std::ostream/g'
)
# The global patterns of the script's C++ block: comments (of one line or
# more) and the local part dropped, one pattern a line, quotes kept for the
# exact names.
mapfile -t patterns < <(
    perl -0777 -pe 's|/\*.*?\*/||gs' "$script" | sed -n '/extern "C++"/,/};/p' |
        grep -v 'extern "C++"\|};' | sed 's/^\s*//; s/;\s*$//' | grep -v '^$'
)
[ ${#exports[@]} -gt 0 ] || { echo "$dll: no exports read" >&2; exit 1; }
[ ${#patterns[@]} -gt 0 ] || { echo "$script: no patterns read" >&2; exit 1; }

# matches <name> <pattern>: the linker's glob, or the exact quoted name.
matches() {
    local name="$1" pattern="$2"
    if [[ "$pattern" == \"*\" ]]; then
        [[ "$name" == "${pattern:1:${#pattern}-2}" ]]
    else
        # shellcheck disable=SC2053
        [[ "$name" == $pattern ]]
    fi
}

failed=0
for name in "${exports[@]}"; do
    found=0
    for pattern in "${patterns[@]}"; do
        if matches "$name" "$pattern"; then
            found=1
            break
        fi
    done
    if [ "$found" -eq 0 ]; then
        echo "exported but not listed: $name" >&2
        failed=1
    fi
done
for pattern in "${patterns[@]}"; do
    skip=0
    for other in "${elf_only[@]}"; do
        # shellcheck disable=SC2053
        [[ "$pattern" == $other ]] && skip=1
    done
    [ "$skip" -eq 1 ] && continue
    found=0
    for name in "${exports[@]}"; do
        if matches "$name" "$pattern"; then
            found=1
            break
        fi
    done
    if [ "$found" -eq 0 ]; then
        echo "listed but not exported: $pattern" >&2
        failed=1
    fi
done
echo "$(basename "$dll"): ${#exports[@]} exports checked against ${#patterns[@]} patterns"
exit "$failed"
