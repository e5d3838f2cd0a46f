#!/usr/bin/env bash
# secrets_demo_road.sh WITH_SIMULATED_NAS SIMULATOR WRITE_INVENTORY PROVIDER_WALK NORVOCTL STATE WORK
#
# The demo road twice with a marker password stored in the inventory: once
# with a simulated NAS that accepts it (the walk succeeds), once with one that
# expects another password (the login fails). norvoctl takes both roads too,
# with every kind of output it has. The marker must appear in no output of
# any run and in no glog file. WORK is emptied first.
set -euo pipefail

usage="usage: $0 WITH_SIMULATED_NAS SIMULATOR WRITE_INVENTORY PROVIDER_WALK NORVOCTL STATE WORK"
[ $# -eq 7 ] || { echo "$usage" >&2; exit 2; }
wrapper="$1" simulator="$2" writer="$3" walk="$4" norvoctl="$5" state="$6" work="$7"

marker="MarkerSecretQ7vzW2DemoRoad"
rm -rf "$work"
mkdir -p "$work/logs"
# glog takes its folder from the environment; the walk keeps it.
export GLOG_log_dir="$work/logs"

fail() {
    echo "secrets_demo_road: $*" >&2
    exit 1
}

# 1. The NAS accepts the marker.
code=0
NAS_SIMULATOR_PASSWORD="$marker" "$wrapper" --simulator "$simulator" --write-inventory "$writer" \
    --state "$state" -- "$walk" >"$work/accepted.out" 2>"$work/accepted.err" || code=$?
[ "$code" -eq 0 ] || { cat "$work/accepted.err" >&2; fail "the walk with the right password failed ($code)"; }
grep -q "provider_walk: OK" "$work/accepted.out" || fail "the walk did not report OK"

# 2. The NAS expects another password: the inventory is written again with
#    the marker, after the wrapper wrote the state's password.
sed 's/"user": "admin"/"user": "admin", "password": "AnotherPassword9"/' "$state" >"$work/state.json"
grep -q AnotherPassword9 "$work/state.json" || fail "cannot give the simulated NAS its own password"
code=0
MARKER="$marker" WRITER="$writer" STATE="$state" "$wrapper" --simulator "$simulator" \
    --write-inventory "$writer" --state "$work/state.json" -- sh -c \
    'NAS_SIMULATOR_PASSWORD="$MARKER" "$WRITER" --state "$STATE" --folder "$(dirname "$ZARN_REGISTRY_FILE")" && unset MARKER && exec "$0"' \
    "$walk" >"$work/refused.out" 2>"$work/refused.err" || code=$?
[ "$code" -eq 1 ] || { cat "$work/refused.err" >&2; fail "the walk with a wrong password did not fail as it should ($code)"; }
grep -q "zarnRemoteAPI.login" "$work/refused.err" || fail "the failure names no login: $(cat "$work/refused.err")"

# 3. norvoctl, every command once as text and as JSON, on both NAS: run as
#    `bash -c "$norvoctl_runs" NORVOCTL PREFIX` inside the wrapper. Each run
#    leaves PREFIX.<n>.out, PREFIX.<n>.err and PREFIX.<n>.code.
norvoctl_runs='
program="$0" prefix="$1" n=0
run() {
    n=$((n + 1))
    local code=0
    "$program" "$@" >"$prefix.$n.out" 2>"$prefix.$n.err" || code=$?
    echo "$code" >"$prefix.$n.code"
}
for json in "" --json; do
    run nas $json
    run check $json
    run show ZN2024A0001 all $json
    run lun create ZN2024A0001 marker-lun --pool P1 --size 10GiB $json
    run lun resize ZN2024A0001 marker-lun --size 20GiB $json
    run lun map ZN2024A0001 marker-lun vmware $json
    run lun unmap ZN2024A0001 marker-lun vmware $json
    run lun delete ZN2024A0001 marker-lun $json
    run lun delete ZN2024A0001 marker-lun --yes $json
    run acl add ZN2024A0001 backup iqn.1998-01.com.example:marker $json
    run acl delete ZN2024A0001 backup iqn.1998-01.com.example:marker --yes $json
    run target create ZN2024A0001 "marker$n" $json
    run pool create ZN2024A0001 --spec raid0 --disks 10 $json
    run pool remove ZN2024A0001 P3 --yes $json
    run show ZN404 luns $json
    run frobnicate $json
done
run --help
run lun create --help
'
code=0
"$wrapper" --simulator "$simulator" --write-inventory "$writer" --state "$state" -- \
    bash -c "$norvoctl_runs" "$norvoctl" "$work/norvoctl-accepted" || code=$?
[ "$code" -eq 0 ] || fail "norvoctl with the right password could not be run ($code)"
[ "$(cat "$work/norvoctl-accepted.2.code")" -eq 0 ] || fail "norvoctl check failed: $(cat "$work/norvoctl-accepted.2.out")"
grep -q "created pool P3" "$work/norvoctl-accepted.13.out" || fail "norvoctl made no pool: $(cat "$work/norvoctl-accepted.13.err")"

sed 's/"user": "admin"/"user": "admin", "password": "AnotherPassword9"/' "$state" >"$work/state.json"
code=0
MARKER="$marker" WRITER="$writer" STATE="$state" "$wrapper" --simulator "$simulator" \
    --write-inventory "$writer" --state "$work/state.json" -- sh -c \
    'NAS_SIMULATOR_PASSWORD="$MARKER" "$WRITER" --state "$STATE" --folder "$(dirname "$ZARN_REGISTRY_FILE")" && unset MARKER && exec bash -c "$0" "$@"' \
    "$norvoctl_runs" "$norvoctl" "$work/norvoctl-refused" || code=$?
[ "$code" -eq 0 ] || fail "norvoctl with a wrong password could not be run ($code)"
[ "$(cat "$work/norvoctl-refused.2.code")" -eq 1 ] || fail "norvoctl check did not fail as it should"
grep -q "zarnRemoteAPI.login" "$work/norvoctl-refused.2.out" || fail "norvoctl check names no login"

# 4. Nothing shows the marker.
rm -f "$work/state.json"
found="$(grep -rlF -- "$marker" "$work" || true)"
[ -z "$found" ] || fail "the marker password appears in: $found"
echo "secrets_demo_road: the marker appears in none of $(find "$work" -type f | wc -l) files" \
     "($(find "$work/logs" -type f | wc -l) glog files)"
