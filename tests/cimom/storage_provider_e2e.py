#!/usr/bin/env python3
"""The ZarnStorage provider inside a CIM object manager, asked by wbemcli,
against a NAS of nas-simulator: run by scripts/test-cimom (sfcbd, through
scripts/cimom/with-sfcb) and scripts/test-pegasus (OpenPegasus, through
scripts/pegasus/with-pegasus), with ZARN_REGISTRY_FILE set by
with-simulated-nas.

usage: storage_provider_e2e.py --state FILE --unload-after SECONDS

The object manager is NORVO_CIMOM_URL with the namespace
NORVO_CIMOM_NAMESPACE, or else SFCB_URL (the namespace's URL). The provider
is unloaded by the shell command NORVO_CIMOM_UNLOAD when there is one, or
else by the object manager's unload timer of SECONDS.

What the provider answers is compared with the state file, and what it
changes with what the simulator itself reports, asked over XML-RPC by a
client of its own (Python's, not ours). Every wbemcli call has a time limit:
a provider process that dies leaves its client waiting for ever.
"""

import argparse
import base64
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time
import xmlrpc.client

CALL_SECONDS = 20
DEFAULT_PASSWORD_KEY = b"Vurel Kompa, Ltda."

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"  FAILED: {what}", file=sys.stderr)


class CimError(Exception):
    """A wbemcli call that ended with a CIM error: its code and text."""

    def __init__(self, code, text):
        super().__init__(f"{code}: {text}")
        self.code = code
        self.text = text


def wbemcli(operation, path, *arguments):
    """The instances or method results wbemcli prints, each a dict of its
    properties (texts unquoted) with the object path under "" ."""
    try:
        done = subprocess.run(["wbemcli", "-nl", operation, path, *arguments],
                              capture_output=True, text=True, timeout=CALL_SECONDS)
    except subprocess.TimeoutExpired:
        raise CimError("TIMEOUT", f"wbemcli {operation} got no answer in {CALL_SECONDS} s")
    error = re.search(r"\((\d+)\) (CIM_ERR_\w+): (.*)", done.stderr + done.stdout)
    if error:
        raise CimError(error.group(2), error.group(3).strip())
    if done.returncode != 0:
        raise CimError("WBEMCLI", done.stderr.strip() or f"exit code {done.returncode}")
    records = []
    for line in done.stdout.splitlines():
        if not line.strip():
            continue
        if line.startswith("-"):
            name, _, value = line[1:].partition("=")
            records[-1][name] = value.strip('"')
        else:
            records.append({"": line.strip()})
    return records


def error_of(operation, path, *arguments):
    try:
        wbemcli(operation, path, *arguments)
    except CimError as error:
        return error
    return None


def by_key(records, key):
    return {record[key]: record for record in records}


# --- What the state file says ---


def pool_status(code):
    return {-3: 7, 0: 2, 255: 0}.get(code, 1)


def expected_pools(state, system_name):
    return {
        pool["poolID"]: {
            "SystemName": system_name,
            "PoolID": pool["poolID"],
            "ElementName": pool["poolName"],
            "TotalManagedSpace": str(pool["poolCapacity"]),
            "RemainingManagedSpace": str(pool["poolFreesize"]),
            "OperationalStatus": str(pool_status(pool.get("poolStatus", 0))),
        }
        for pool in state["pools"]
    }


def expected_luns(state, system_name):
    luns = {}
    for lun in state["luns"]:
        block_size = lun.get("blockSize", 512)
        luns[str(lun["lunIndex"])] = {
            "SystemName": system_name,
            "DeviceID": str(lun["lunIndex"]),
            "ElementName": lun["lunName"],
            "PoolID": lun.get("poolID", ""),
            "BlockSize": str(block_size),
            "NumberOfBlocks": str(lun["lunCapacity"] // block_size),
            "Capacity": str(lun["lunCapacity"]),
            "ThinlyProvisioned": "TRUE" if lun["isThinProvision"] else "FALSE",
            "OperationalStatus": "6" if lun.get("lunStatus", 0) == -1 else "2",
        }
    return luns


def properties(records, key):
    return {record[key]: {k: v for k, v in record.items() if k} for record in records}


# --- The simulator, asked directly ---


class Simulator:
    """A registration of our own at the simulator, logged in with the NAS's
    credentials from the inventory, as any host program could."""

    def __init__(self):
        registry = open(os.environ["ZARN_REGISTRY_FILE"], encoding="utf-8").read()
        folder = re.search(r'"ProgramData"="((?:[^"\\]|\\.)*)"', registry).group(1)
        inventory = open(os.path.join(folder.replace("\\\\", "\\"), "NasInfoList.xml"),
                         encoding="utf-8").read()
        user = re.search(r"<Username>(.*)</Username>", inventory).group(1)
        stored = base64.b64decode(re.search(r"<Password>(.*)</Password>", inventory).group(1))
        key = DEFAULT_PASSWORD_KEY
        password = bytes(b ^ key[i % len(key)] for i, b in enumerate(stored)).decode()
        self.api = xmlrpc.client.ServerProxy("http://127.0.0.1:11169/zarnremoteapi.rem")
        self.client = self.api.zarnRemoteAPI.init("127.0.0.1", 443, 1, 30000)["clientID"]
        self.api.zarnRemoteAPI.login(self.client, user, password, "", 30000)

    def lun_names(self):
        reply = self.api.zarnRemoteAPI.getLunList(self.client, False, 30000)
        return {str(lun["lunIndex"]): lun["lunName"] for lun in reply["lunList"]}

    def release(self):
        self.api.zarnRemoteAPI.release(self.client)


# --- The checks ---


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--state", required=True)
    options.add_argument("--unload-after", type=float, required=True)
    args = options.parse_args()
    state = json.load(open(args.state, encoding="utf-8"))
    if "NORVO_CIMOM_URL" in os.environ:
        url = os.environ["NORVO_CIMOM_URL"] + "/" + os.environ["NORVO_CIMOM_NAMESPACE"]
    else:
        url = os.environ["SFCB_URL"]
    system_name = "ZARN:" + state["system"]["serialNumber"]
    pools = expected_pools(state, system_name)
    luns = expected_luns(state, system_name)

    def pool_path(pool_id, system=system_name):
        return f'{url}:ZARN_StoragePool.SystemName="{system}",PoolID="{pool_id}"'

    def lun_path(device_id, system=system_name):
        return f'{url}:ZARN_StorageVolume.SystemName="{system}",DeviceID="{device_id}"'

    print("instances equal the simulator's state")
    check(properties(wbemcli("ei", f"{url}:ZARN_StoragePool"), "PoolID") == pools,
          "the pools enumerated are those of the state file")
    check(properties(wbemcli("ei", f"{url}:ZARN_StorageVolume"), "DeviceID") == luns,
          "the LUNs enumerated are those of the state file")
    names = {record[""] for record in wbemcli("ein", f"{url}:ZARN_StorageVolume")}
    check(names == {lun_path(i)[len("http://"):] for i in luns},
          f"the LUN names enumerated are the LUNs' paths: {sorted(names)}")
    first_pool = next(iter(pools))
    first_lun = next(iter(luns))
    check(properties(wbemcli("gi", pool_path(first_pool)), "PoolID")
          == {first_pool: pools[first_pool]}, f"getInstance of pool {first_pool}")
    check(properties(wbemcli("gi", lun_path(first_lun)), "DeviceID")
          == {first_lun: luns[first_lun]}, f"getInstance of LUN {first_lun}")

    print("errors: NOT_FOUND for what the NAS does not have, FAILED with the library's text")
    rows = [
        (("gi", pool_path("NO-SUCH-POOL")), "CIM_ERR_NOT_FOUND",
         "Cannot find any pool with pool id = NO-SUCH-POOL"),
        (("gi", lun_path("4242")), "CIM_ERR_NOT_FOUND", "Cannot find any lun with lun index = 4242"),
        (("gi", lun_path("not-a-number")), "CIM_ERR_NOT_FOUND", "No LUN has the DeviceID 'not-a-number'"),
        (("cm", pool_path("NO-SUCH-POOL"), "CreateLun.ElementName=x,Size=1073741824"),
         "CIM_ERR_NOT_FOUND", "Cannot find any pool with pool id = NO-SUCH-POOL"),
        (("cm", lun_path("4242"), "DeleteLun"), "CIM_ERR_NOT_FOUND",
         "Cannot find any lun with lun index = 4242"),
        # Checked by the provider before the NAS is asked: the object
        # managers would each report a missing argument their own way.
        (("cm", pool_path(first_pool), "CreateLun.ElementName=x"), "CIM_ERR_INVALID_PARAMETER",
         "The argument Size is required"),
        (("cm", pool_path("NO-SUCH-POOL"), "CreateLun.Size=1073741824"),
         "CIM_ERR_INVALID_PARAMETER", "The argument ElementName is required"),
        (("gi", pool_path(first_pool, "ZARN:NOSUCHNAS")), "CIM_ERR_FAILED",
         "Cannot find any NAS with the serial number = NOSUCHNAS"),
        (("ei", f"{url}:ZARN_StoragePool"), None, None),  # the provider still answers
    ]
    for call, code, text in rows:
        error = error_of(*call)
        if code is None:
            check(error is None, f"{call[0]} after the errors: {error}")
        else:
            check(error is not None and (error.code, error.text) == (code, text),
                  f"{call[0]} {call[1]}: expected {code}: {text}, got {error}")

    print("a LUN created through CIM is at the simulator, and gone after the delete")
    simulator = Simulator()
    try:
        created = wbemcli("cm", pool_path(first_pool),
                          "CreateLun.ElementName=cim-e2e-lun,Size=10737418240")
        # wbemcli prints the return value and each out parameter on a line.
        answer = " ".join(record[""] for record in created)
        # The keys of a reference come in the object manager's order.
        element = re.search(r'TheElement \(reference\): \S*ZARN_StorageVolume\.(\S*)', answer)
        keys = dict(re.findall(r'(\w+)="([^"]*)"', element.group(1))) if element else {}
        check(keys.get("SystemName") == system_name and keys.get("DeviceID", "").isdigit()
              and "CreateLun: 0" in answer, f"CreateLun returns 0 and the new LUN's path: {answer}")
        device_id = keys.get("DeviceID", "none")
        check(simulator.lun_names().get(device_id) == "cim-e2e-lun",
              f"the simulator has LUN {device_id} named cim-e2e-lun")
        lun = properties(wbemcli("gi", lun_path(device_id)), "DeviceID").get(device_id, {})
        check((lun.get("ElementName"), lun.get("PoolID"), lun.get("Capacity"))
              == ("cim-e2e-lun", first_pool, "10737418240"), f"the new LUN read back: {lun}")
        deleted = wbemcli("cm", lun_path(device_id), "DeleteLun")
        check("DeleteLun: 0" in " ".join(record[""] for record in deleted),
              f"DeleteLun returns 0: {deleted}")
        check(device_id not in simulator.lun_names(), f"LUN {device_id} is gone at the simulator")
        error = error_of("gi", lun_path(device_id))
        check(error is not None and error.code == "CIM_ERR_NOT_FOUND",
              f"the deleted LUN is NOT_FOUND through CIM: {error}")
    finally:
        simulator.release()

    print("several clients at once")
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        answers = list(pool.map(
            lambda i: properties(wbemcli("ei", f"{url}:ZARN_StorageVolume"), "DeviceID")
            if i % 2 else properties(wbemcli("ei", f"{url}:ZARN_StoragePool"), "PoolID"),
            range(16)))
    check(all(answer == (luns if i % 2 else pools) for i, answer in enumerate(answers)),
          "16 enumerations from 8 clients at once all equal the state")

    print("after an unload the provider answers again")
    unload = os.environ.get("NORVO_CIMOM_UNLOAD")
    if unload:
        done = subprocess.run(unload, shell=True, timeout=4 * CALL_SECONDS)
        check(done.returncode == 0, f"the unload command ends with 0, not {done.returncode}")
    else:
        # sfcbd looks at idle providers once a second and, as measured, ends
        # one within twice its unload time.
        time.sleep(2 * args.unload_after + 4)
    check(properties(wbemcli("ei", f"{url}:ZARN_StoragePool"), "PoolID") == pools,
          "the pools after the provider was unloaded")

    return 0


def run(main, name):
    """Exits with 1 when `main` fails, a check failed or a call ended with a
    CIM error, saying which under `name`; with 0 otherwise."""
    try:
        code = main()
    except CimError as error:
        print(f"{name}: a call failed: {error}", file=sys.stderr)
        sys.exit(1)
    if code or failures:
        print(f"{name}: FAILED", file=sys.stderr)
        sys.exit(1)
    print(f"{name}: OK")
    sys.exit(0)


if __name__ == "__main__":
    run(main, "storage_provider_e2e")
