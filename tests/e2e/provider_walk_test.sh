#!/usr/bin/env bash
# provider_walk_test.sh <with-simulated-nas> <nas-simulator> <write-inventory> <provider_walk> <state>
#
# provider_walk against nas-simulator: it exits 0 and prints the key lines of
# its walk, never the password; a failing step is named and exits non-zero.
set -euo pipefail
runner="$1" simulator="$2" writer="$3" walk="$4" state="$5"

scratch="$(mktemp -d -t provider-walk-test.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

with_nas() {
    "$runner" --simulator "$simulator" --write-inventory "$writer" --state "$state" -- "$@"
}

# --- The walk ---
NAS_SIMULATOR_PASSWORD="e2e-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
export NAS_SIMULATOR_PASSWORD
code=0
with_nas "$walk" >"$scratch/out" 2>"$scratch/err" || code=$?
cat "$scratch/out" "$scratch/err"
[ "$code" -eq 0 ] || fail "provider_walk exited with $code"

expected=(
    '^NAS ZARN:ZN2024A0001$'
    '^  connection +https://192\.0\.2\.10:443\?user=admin&password=\*+$'
    '^  NAS reports +serial ZN2024A0001, model ZN-4800, controllers SCA SCB$'
    '^    P1 +Pool-1 +SCA +.* 2 OK$'
    '^    3 +scratch +P2 +100\.00 GiB +thin +- +0 +2 OK$'
    '^    6 +SAS +3\.64 TiB +6 +19 Relocating$'
    '^      IQN pair  iqn\.2004-04\.com\.zarn:zn-4800:iscsi\.vmware\.4a9c1e\.sca$'
    '^ +iqn\.2004-04\.com\.zarn:zn-4800:iscsi\.vmware\.4a9c1e\.scb$'
    '^    default initiator IQN +iqn\.2004-04\.com\.zarn:all:iscsi\.default\.ffffff$'
    '^    exploitable targets +vmware vmware backup \(target ids 0 1\)$'
    '^    created LUN 4 provider-walk, 10\.00 GiB thick in P1: P1 free 9654\.07 GiB -> 9644\.07 GiB$'
    '^    mapped LUN 4 to target 0 vmware: .*the target the LUNs 0 1 4$'
    'into target vmware: access-list entries 4, exploitable targets 3 -> 4$'
    '^    undone: .*the NAS reads as before$'
    '^  ZARN:ZN2024A0001: 2 pools, 4 LUNs, 10 disks \(1 not OK\), 2 iSCSI targets, 3 initiators$'
)
for pattern in "${expected[@]}"; do
    grep -qE -- "$pattern" "$scratch/out" || fail "no line matches: $pattern"
done
[ "$(tail -n 1 "$scratch/out")" = "provider_walk: OK" ] || fail "the last line is not 'provider_walk: OK'"
if grep -qF -- "$NAS_SIMULATOR_PASSWORD" "$scratch/out" "$scratch/err"; then
    fail "the password was printed"
fi

# --- Failures name their step ---
check_failure() {
    local name="$1" message="$2"
    shift 2
    local status=0
    "$@" >"$scratch/$name.out" 2>"$scratch/$name.err" || status=$?
    [ "$status" -eq 1 ] || fail "$name: exit code $status, not 1"
    grep -qF -- "$message" "$scratch/$name.err" ||
        { cat "$scratch/$name.err" >&2; fail "$name: no '$message'"; }
}

check_failure no-registry \
    "provider_walk: FAILED: reading the data folder from the registry: the registry gives no data folder (error 2)" \
    env ZARN_REGISTRY_FILE="$scratch/absent.reg" "$walk"

# The inventory's stored password is not the NAS's: the login is refused.
mismatch() {
    NAS_SIMULATOR_PASSWORD="not-$NAS_SIMULATOR_PASSWORD" \
        "$writer" --state "$state" --folder "$(dirname "$ZARN_REGISTRY_FILE")"
    "$walk"
}
export -f mismatch
export writer state walk
check_failure wrong-password \
    "provider_walk: FAILED: ZARN:ZN2024A0001: getting the client of the object path (init and login at the management service): zarnRemoteAPI.login FAILED: Login refused: wrong user name or password. (2)" \
    with_nas bash -c mismatch

# A change that the NAS refuses: what was made before it is undone.
sed 's|"iqn.1998-01.com.example:esx02"|&, "iqn.1998-01.com.example:provider-walk"|' \
    "$state" >"$scratch/refusing-state.json"
grep -qF provider-walk "$scratch/refusing-state.json" || fail "the example state changed: adapt this test"
check_failure refused-change \
    "provider_walk: FAILED: ZARN:ZN2024A0001: letting iqn.1998-01.com.example:provider-walk into target vmware: zarnRemoteAPI.addTargetInitByIqnWithAlias FAILED:" \
    "$runner" --simulator "$simulator" --write-inventory "$writer" --state "$scratch/refusing-state.json" -- "$walk"
for undone in "unmapping LUN 4 from target vmware" "deleting LUN 4"; do
    grep -qxF "provider_walk: undone after a failed step: $undone" "$scratch/refused-change.err" ||
        fail "refused-change: not undone: $undone"
done
grep -qxF "nas-simulator: zarnRemoteAPI.deleteIscsiLun: ok" "$scratch/refused-change.err" ||
    fail "refused-change: the simulator deleted no LUN"

# No service on the port.
mkdir "$scratch/data"
NAS_SIMULATOR_PASSWORD=unused "$writer" --state "$state" --folder "$scratch/data"
check_failure no-service \
    "provider_walk: FAILED: ZARN:ZN2024A0001: getting the client of the object path" \
    env ZARN_REGISTRY_FILE="$scratch/data/registry.reg" "$walk"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "provider_walk_test: all checks passed"
