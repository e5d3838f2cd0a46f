#!/usr/bin/env bash
# secrets_demo_road.sh WITH_SIMULATED_NAS SIMULATOR WRITE_INVENTORY PROVIDER_WALK STATE WORK
#
# The demo road twice with a marker password stored in the inventory: once
# with a simulated NAS that accepts it (the walk succeeds), once with one that
# expects another password (the login fails). The marker must appear in no
# output of either run and in no glog file. WORK is emptied first.
set -euo pipefail

[ $# -eq 6 ] || { echo "usage: $0 WITH_SIMULATED_NAS SIMULATOR WRITE_INVENTORY PROVIDER_WALK STATE WORK" >&2; exit 2; }
wrapper="$1" simulator="$2" writer="$3" walk="$4" state="$5" work="$6"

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

# 3. Nothing shows the marker.
rm -f "$work/state.json"
found="$(grep -rlF -- "$marker" "$work" || true)"
[ -z "$found" ] || fail "the marker password appears in: $found"
echo "secrets_demo_road: the marker appears in none of $(find "$work" -type f | wc -l) files" \
     "($(find "$work/logs" -type f | wc -l) glog files)"
