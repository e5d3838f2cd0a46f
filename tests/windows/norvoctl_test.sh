#!/usr/bin/env bash
# norvoctl_test.sh WITH_SIMULATED_NAS SIMULATOR WRITE_INVENTORY STATE ON_WINE NORVOCTL_EXE
#
# norvoctl.exe under Wine on the road of a Windows host: the data folder in
# the registry of the Wine prefix, the client of the Linux simulator. One
# command of each kind, each with its exit code and a line it must print.
set -euo pipefail
runner="$1" simulator="$2" writer="$3" state="$4" on_wine="$5" program="$6"

cases="$(mktemp -t norvoctl-cases.XXXXXX)"
trap 'rm -f "$cases"' EXIT
# exit code | pattern (grep -E, on stdout and stderr) | arguments
cat >"$cases" <<'CASES'
0|^  ZARN:ZN2024A0001 +ZN2024A0001 +ZN-4800 +nas-simulator +192\.0\.2\.10 |nas
0|^  ZARN:ZN2024A0001 +192\.0\.2\.10 +OK |check
0|"poolID": "P2"|show ZN2024A0001 pools --json
0|^ZARN:ZN2024A0001: created LUN [0-9]+ "wine-lun", 50\.00 GiB thin in P2$|lun create ZN2024A0001 wine-lun --pool P2 --size 50GiB --thin
2|refused without --yes|lun delete ZN2024A0001 wine-lun
0|^ZARN:ZN2024A0001: deleted LUN [0-9]+ "wine-lun"|lun delete ZN2024A0001 wine-lun --yes
1|Cannot find any NAS with the serial number = NOSUCH|show NOSUCH luns
2|A subcommand is required|
CASES

# One simulated NAS for all cases, so that the write is seen by the next.
"$runner" --simulator "$simulator" --write-inventory "$writer" --state "$state" -- \
    bash -c '
        on_wine="$1" program="$2" cases="$3" failures=0
        while IFS="|" read -r expected pattern arguments; do
            # shellcheck disable=SC2086  # the arguments are words
            output="$("$on_wine" "$program" $arguments 2>&1)" && code=0 || code=$?
            if [ "$code" != "$expected" ] || ! grep -qE -- "$pattern" <<<"$output"; then
                echo "FAILED norvoctl $arguments: exit $code (expected $expected), output:"
                echo "$output"
                failures=$((failures + 1))
            else
                echo "ok norvoctl $arguments"
            fi
        done <"$cases"
        exit $((failures != 0))
    ' bash "$on_wine" "$program" "$cases"
