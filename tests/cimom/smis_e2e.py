#!/usr/bin/env python3
"""The ZarnStorage provider as a standard SMI-S client sees it: pywbem
against a CIM object manager that serves the provider, in front of a NAS of
nas-simulator. Run by scripts/test-cimom; independent of the object manager:
it gets NORVO_CIMOM_URL, NORVO_CIMOM_NAMESPACE and
NORVO_CIMOM_INTEROP_NAMESPACE from the environment, and ZARN_REGISTRY_FILE
(the NAS inventory) from with-simulated-nas. An object manager that unloads
a provider on request rather than by a timer names the request in
NORVO_CIMOM_UNLOAD, a shell command run where the table waits for the
unload otherwise; NORVO_CIMOM_MISSING_KEY_STATUS is the status of an
object manager that answers a path without a key itself.

usage: smis_e2e.py --state FILE --norvoctl PROGRAM --unload-after SECONDS

What the provider answers is compared with the state file and with what our
client library reads of the NAS directly (norvoctl); every refusal is
checked to change nothing on the NAS. Each request has a time limit: a
provider process that dies leaves its client waiting.
"""

import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time

import pywbem
from pywbem import CIMError, Uint16, Uint64

GIB = 1 << 30
TIMEOUT = 30

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"  FAILED: {what}", file=sys.stderr)


def error_of(call, *args, **kwargs):
    """The CIM status code and text of a request that fails; None if it
    does not."""
    try:
        call(*args, **kwargs)
    except CIMError as error:
        return error.status_code, error.status_description
    return None


def names(paths):
    """Paths compared without host, as sets of (namespace, class, keys)."""
    return {(p.namespace, p.classname.lower(), tuple(sorted((k.lower(), str(v)) for k, v in p.keybindings.items())))
            for p in paths}


class Nas:
    """What our client library reads of the NAS, through norvoctl."""

    def __init__(self, norvoctl, system_name):
        self.norvoctl = norvoctl
        self.system_name = system_name

    def show(self, what):
        done = subprocess.run([self.norvoctl, "--json", "show", self.system_name, what],
                              capture_output=True, timeout=TIMEOUT)
        if done.returncode != 0:
            raise RuntimeError(f"norvoctl show {what}: {done.stderr.decode(errors='replace')}")
        return json.loads(done.stdout.decode("utf-8"))

    def luns(self):
        return {lun["lunIndex"]: lun for lun in self.show("luns")["luns"]}

    def free(self):
        return {pool["poolID"]: pool["poolFreesize"] for pool in self.show("pools")["pools"]}

    def snapshot(self):
        return ({i: (lun["lunName"], lun["lunCapacity"]) for i, lun in self.luns().items()}, self.free())


class Inventory:
    """The NasInfoList.xml of the data folder, changed for a test and put
    back; the library reads it again when its write time changes."""

    def __init__(self):
        registry = open(os.environ["ZARN_REGISTRY_FILE"], encoding="utf-8").read()
        folder = re.search(r'"ProgramData"="((?:[^"\\]|\\.)*)"', registry).group(1)
        self.path = os.path.join(folder.replace("\\\\", "\\"), "NasInfoList.xml")
        self.original = open(self.path, encoding="utf-8").read()
        self.stamp = os.stat(self.path).st_mtime

    def write(self, text):
        with open(self.path, "w", encoding="utf-8") as out:
            out.write(text)
        self.stamp += 10
        os.utime(self.path, (self.stamp, self.stamp))

    def with_second_nas(self):
        """A second NAS whose stored password the service refuses."""
        nas = re.search(r"    <Nas>.*?</Nas>\n", self.original, re.S).group(0)
        other = nas.replace("ZN2024A0001", "ZN2099X0009").replace("192.0.2.10", "192.0.2.99")
        other = re.sub(r"<Password>.*</Password>", "<Password>AAAAAAAA</Password>", other)
        self.write(self.original.replace("</NasList>", other + "  </NasList>"))

    def restore(self):
        self.write(self.original)


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--state", required=True)
    options.add_argument("--norvoctl", required=True)
    options.add_argument("--unload-after", type=float, required=True)
    args = options.parse_args()
    state = json.load(open(args.state, encoding="utf-8"))
    url = os.environ["NORVO_CIMOM_URL"]
    ns = os.environ["NORVO_CIMOM_NAMESPACE"]
    interop = os.environ["NORVO_CIMOM_INTEROP_NAMESPACE"]
    system_name = "ZARN:" + state["system"]["serialNumber"]
    nas = Nas(args.norvoctl, system_name)
    conn = pywbem.WBEMConnection(url, default_namespace=ns, timeout=TIMEOUT)

    print("discovery: the Array profile in the interop namespace, its system, Block Services")
    server = pywbem.WBEMServer(conn)
    check(server.interop_ns.lower() == interop.lower(), f"the interop namespace is {server.interop_ns}")
    arrays = server.get_selected_profiles("SNIA", "Array")
    check(len(arrays) == 1, f"one SNIA Array profile: {[str(p.path) for p in arrays]}")
    array = arrays[0]
    check(bool(array["RegisteredVersion"]), "the Array profile has a version")
    central = server.get_central_instances(array.path, "CIM_ComputerSystem", "CIM_ComputerSystem",
                                           ["CIM_ComputerSystem"])
    check([p.keybindings.get("Name") for p in central] == [system_name],
          f"the Array's central instance is the system {system_name}: {central}")
    check(all(p.namespace == ns for p in central), "the system lives in the storage namespace")
    block = server.get_selected_profiles("SNIA", "Block Services")
    referenced = conn.AssociatorNames(array.path, AssocClass="CIM_ReferencedProfile", ResultRole="Antecedent")
    check(len(block) == 1 and names(referenced) == names([block[0].path]),
          "Block Services is registered and referenced from Array")
    system = central[0]
    system.namespace = ns

    def ends(path, assoc, role, result_role):
        return conn.AssociatorNames(path, AssocClass=assoc, Role=role, ResultRole=result_role)

    pools = ends(system, "CIM_HostedStoragePool", "GroupComponent", "PartComponent")
    volumes = ends(system, "CIM_SystemDevice", "GroupComponent", "PartComponent")
    services = ends(system, "CIM_HostedService", "Antecedent", "Dependent")
    check(sorted(p.keybindings["InstanceID"] for p in pools)
          == sorted(f"{system_name}:{p['poolID']}" for p in state["pools"]), f"the system's pools: {pools}")
    check(sorted(int(v.keybindings["DeviceID"]) for v in volumes) == sorted(l["lunIndex"] for l in state["luns"]),
          "the system's volumes are the NAS's LUNs")
    check(len(services) == 1, f"one configuration service: {services}")
    service = services[0]
    capabilities = conn.Associators(service, AssocClass="CIM_ElementCapabilities", ResultRole="Capabilities")
    check([(sorted(c["SupportedSynchronousActions"]), list(c["SupportedStorageElementTypes"]))
           for c in capabilities] == [([5, 6], [2])],
          f"the service's capabilities: volumes created and returned synchronously: {capabilities}")
    pool_of = {p.keybindings["InstanceID"].rsplit(":", 1)[1]: p for p in pools}
    volume_of = {int(v.keybindings["DeviceID"]): v for v in volumes}

    print("instances equal the NAS, with the class's types")
    for instance in conn.EnumerateInstances("CIM_StoragePool"):
        pool = next(p for p in state["pools"] if p["poolID"] == instance["PoolID"])
        check((instance["TotalManagedSpace"], instance["RemainingManagedSpace"], instance["ElementName"],
               instance["Primordial"]) == (pool["poolCapacity"], pool["poolFreesize"], pool["poolName"], False),
              f"pool {pool['poolID']}: {instance}")
    for instance in conn.EnumerateInstances("CIM_StorageVolume"):
        lun = next(l for l in state["luns"] if l["lunIndex"] == int(instance["DeviceID"]))
        check((instance["ElementName"], instance["BlockSize"] * instance["NumberOfBlocks"],
               instance["SystemName"], instance["ThinlyProvisioned"])
              == (lun["lunName"], lun["lunCapacity"], system_name, lun["isThinProvision"]),
              f"volume {lun['lunIndex']}: {instance}")
    for class_name, namespace in [("ZARN_StorageSystem", ns), ("ZARN_StoragePool", ns),
                                  ("ZARN_StorageVolume", ns), ("ZARN_StorageConfigurationService", ns),
                                  ("ZARN_StorageConfigurationCapabilities", ns), ("ZARN_ElementCapabilities", ns),
                                  ("ZARN_HostedStoragePool", ns), ("ZARN_AllocatedFromStoragePool", ns),
                                  ("ZARN_SystemDevice", ns), ("ZARN_HostedService", ns),
                                  ("ZARN_ElementConformsToProfile", ns),
                                  ("ZARN_RegisteredProfile", interop), ("ZARN_ReferencedProfile", interop),
                                  ("ZARN_ElementConformsToProfile", interop)]:
        declared = conn.GetClass(class_name, namespace=namespace, LocalOnly=False).properties
        instances = conn.EnumerateInstances(class_name, namespace=namespace)
        check(instances, f"{class_name} in {namespace} has instances")
        for instance in instances:
            for name, prop in instance.properties.items():
                if prop.value is None:
                    continue
                want = declared[name]
                check((prop.type, prop.is_array) == (want.type, want.is_array),
                      f"{class_name}.{name} travels as {prop.type}{'[]' if prop.is_array else ''}, "
                      f"the class says {want.type}{'[]' if want.is_array else ''}")
            missing = [k for k in instance.path.keybindings if instance.get(k) is None]
            check(not missing, f"{class_name} carries its keys as properties: {missing} missing")
    listed = conn.EnumerateInstances("CIM_StorageVolume", PropertyList=["ElementName"])
    keys = {"systemcreationclassname", "systemname", "creationclassname", "deviceid"}
    check(all({n.lower() for n in i.properties} <= keys | {"elementname"} and i["ElementName"] for i in listed),
          "a PropertyList of ElementName gives the keys and ElementName only")

    print("every association, from both ends, by Associators, AssociatorNames, References, ReferenceNames")
    first_pool = state["pools"][0]["poolID"]
    lun_in_pool = next(l for l in state["luns"] if l.get("poolID") == first_pool)["lunIndex"]
    in_pool = [volume_of[l["lunIndex"]] for l in state["luns"] if l.get("poolID") == first_pool]
    links = [  # association, one end and its role, the other role and what it must give
        ("CIM_HostedStoragePool", system, "GroupComponent", "PartComponent", pools),
        ("CIM_HostedStoragePool", pool_of[first_pool], "PartComponent", "GroupComponent", [system]),
        ("CIM_AllocatedFromStoragePool", pool_of[first_pool], "Antecedent", "Dependent", in_pool),
        ("CIM_AllocatedFromStoragePool", volume_of[lun_in_pool], "Dependent", "Antecedent", [pool_of[first_pool]]),
        ("CIM_SystemDevice", system, "GroupComponent", "PartComponent", volumes),
        ("CIM_SystemDevice", volume_of[lun_in_pool], "PartComponent", "GroupComponent", [system]),
        ("CIM_HostedService", system, "Antecedent", "Dependent", [service]),
        ("CIM_HostedService", service, "Dependent", "Antecedent", [system]),
        ("CIM_ElementCapabilities", service, "ManagedElement", "Capabilities", [c.path for c in capabilities]),
        ("CIM_ElementCapabilities", capabilities[0].path, "Capabilities", "ManagedElement", [service]),
        ("CIM_ElementConformsToProfile", array.path, "ConformantStandard", "ManagedElement", [system]),
        ("CIM_ElementConformsToProfile", system, "ManagedElement", "ConformantStandard", [array.path]),
        ("CIM_ReferencedProfile", array.path, "Dependent", "Antecedent", [block[0].path]),
        ("CIM_ReferencedProfile", block[0].path, "Antecedent", "Dependent", [array.path]),
    ]
    for assoc, source, role, result_role, want in links:
        what = f"{assoc} from {source.classname} as {role}"
        got = conn.AssociatorNames(source, AssocClass=assoc, Role=role, ResultRole=result_role)
        check(names(got) == names(want), f"{what}: AssociatorNames {sorted(names(got))}")
        instances = conn.Associators(source, AssocClass=assoc, Role=role, ResultRole=result_role)
        check(names(i.path for i in instances) == names(want), f"{what}: Associators")
        refs = conn.ReferenceNames(source, ResultClass=assoc, Role=role)
        check(names(r.keybindings[result_role] for r in refs) == names(want), f"{what}: ReferenceNames")
        refs = conn.References(source, ResultClass=assoc, Role=role)
        check(names(r[result_role] for r in refs) == names(want), f"{what}: References")
        # The wrong role, or a result class of the other end's wrong kind, gives nothing.
        check(not conn.AssociatorNames(source, AssocClass=assoc, Role=result_role, ResultRole=role)
              or assoc == "CIM_ReferencedProfile", f"{what}: the roles swapped give nothing")
    check(not conn.AssociatorNames(system, AssocClass="CIM_HostedStoragePool", ResultClass="CIM_StorageVolume"),
          "a ResultClass no end has gives nothing")
    others = [p for p in conn.EnumerateInstanceNames("CIM_RegisteredProfile", namespace=interop)
              if not p.classname.lower().startswith("zarn_")]
    for other in others:
        got = error_of(conn.AssociatorNames, other, AssocClass="CIM_ElementConformsToProfile")
        check(got is None, f"the object manager's own profile {other} still answers: {got}")
    allocated = conn.References(pool_of[first_pool], ResultClass="CIM_AllocatedFromStoragePool")
    check(sorted(r["SpaceConsumed"] for r in allocated)
          == sorted(l["lunCapacity"] for l in state["luns"] if l.get("poolID") == first_pool),
          "AllocatedFromStoragePool.SpaceConsumed is each volume's size")

    create = "CreateOrModifyElementFromStoragePool"

    def make(**params):
        return conn.InvokeMethod(create, service, **params)

    print("a volume created and returned, the pool's free space down and back")
    before = nas.snapshot()
    free = before[1][first_pool]
    code, out = make(ElementName="smis-e2e", ElementType=Uint16(2), Size=Uint64(GIB + GIB // 2),
                     InPool=pool_of[first_pool])
    check(code == 0 and out["Size"] == 2 * GIB, f"1.5 GiB asked makes 2 GiB, answered 0: {code} {out}")
    element = out.get("TheElement")
    made = conn.GetInstance(element)
    check((made["ElementName"], made["BlockSize"] * made["NumberOfBlocks"]) == ("smis-e2e", 2 * GIB),
          f"the new volume at once through GetInstance: {made}")
    check(names([element]) <= names(ends(pool_of[first_pool], "CIM_AllocatedFromStoragePool", None, None))
          and names([element]) <= names(ends(system, "CIM_SystemDevice", None, None)),
          "the new volume through both associations")
    pool_now = conn.GetInstance(pool_of[first_pool])
    check(pool_now["RemainingManagedSpace"] == free - 2 * GIB, "the pool's free space is down by 2 GiB")
    check(nas.luns()[int(element.keybindings["DeviceID"])]["lunCapacity"] == 2 * GIB,
          "the NAS has a LUN of 2 GiB")
    code, out = conn.InvokeMethod("ReturnToStoragePool", service, TheElement=element)
    check(code == 0, f"ReturnToStoragePool answers 0: {code}")
    check(error_of(conn.GetInstance, element) is not None
          and error_of(conn.GetInstance, element)[0] == pywbem.CIM_ERR_NOT_FOUND, "the returned volume is NOT_FOUND")
    check(nas.snapshot() == before, "the NAS is as before, its free space back")
    code, out = make(Size=Uint64(GIB), InPool=pool_of[first_pool])
    chosen = conn.GetInstance(out["TheElement"])["ElementName"] if code == 0 else None
    check(code == 0 and chosen, f"no ElementName: a name the provider chooses ({chosen})")
    if code == 0:
        conn.InvokeMethod("ReturnToStoragePool", service, TheElement=out["TheElement"])

    print("refusals: a return code or a CIM error, nothing changed on the NAS")
    unknown_pool = pool_of[first_pool].copy()
    unknown_pool.keybindings["InstanceID"] = f"{system_name}:NO-SUCH-POOL"
    fits = (free // GIB) * GIB
    invalid = pywbem.CIM_ERR_INVALID_PARAMETER
    refusals = [  # what is sent, the return value or CIM status, the Size answered
        (dict(Size=Uint64(0), InPool=pool_of[first_pool]), 5, None),
        (dict(Size=Uint64(GIB), InPool=unknown_pool), 5, None),
        (dict(Size=Uint64(GIB), InPool=pool_of[first_pool], ElementType=Uint16(3)), 5, None),
        (dict(Size=Uint64(GIB), InPool=pool_of[first_pool], Goal=system), 5, None),
        (dict(Size=Uint64(free + GIB), InPool=pool_of[first_pool]), 4097, fits),
        (dict(Size=Uint64(2**64 - 1), InPool=pool_of[first_pool]), 4097, fits),
        (dict(ElementName=state["luns"][0]["lunName"], Size=Uint64(GIB), InPool=pool_of[first_pool]), 5, None),
        (dict(InPool=pool_of[first_pool]), invalid, None),
        (dict(Size=Uint64(GIB)), invalid, None),
        (dict(Size=Uint64(GIB), InPool=pool_of[first_pool], Thin=True), invalid, None),
        (dict(Size="1.5 GiB", InPool=pool_of[first_pool]), invalid, None),
    ]
    for params, want, size in refusals:
        what = f"{create}({', '.join(params)})"
        try:
            code, out = make(**params)
            got = (code, out.get("Size"))
        except CIMError as error:
            got = (error.status_code, None)
            check(bool(error.status_description), f"{what}: the error has a text")
        check(got == (want, size), f"{what}: {got}, expected {(want, size)}")
        check(nas.snapshot() == before, f"{what}: nothing changed on the NAS")
    gone = volume_of[lun_in_pool].copy()
    gone.keybindings["DeviceID"] = "4242"
    for params, want in [(dict(), invalid), (dict(TheElement=gone), 5)]:
        try:
            got = conn.InvokeMethod("ReturnToStoragePool", service, **params)[0]
        except CIMError as error:
            got = error.status_code
        check(got == want, f"ReturnToStoragePool({', '.join(params)}): {got}, expected {want}")
        check(nas.snapshot() == before, "a refused return changes nothing")

    print("keys: canonical, known, CIM_ERR_NOT_FOUND or CIM_ERR_INVALID_PARAMETER")

    def volume(**keys):
        path = volume_of[lun_in_pool].copy()
        for key, value in keys.items():
            if value is None:
                del path.keybindings[key]
            else:
                path.keybindings[key] = value
        return path

    not_found = pywbem.CIM_ERR_NOT_FOUND
    # A path without one of its class's keys: sfcb hands it to the provider,
    # which refuses it; OpenPegasus answers it itself, with a status of its
    # own and none of the provider's text, which its runner names.
    missing_key = int(os.environ.get("NORVO_CIMOM_MISSING_KEY_STATUS", invalid))
    bad_keys = [
        (volume(SystemName="ZARN:NOSUCHNAS"), not_found),
        (volume(SystemName="NOT-A-SYSTEM-NAME"), not_found),
        (volume(DeviceID="0" + str(lun_in_pool)), not_found),
        (volume(DeviceID="4242"), not_found),
        (volume(DeviceID="x"), not_found),
        (volume(CreationClassName="CIM_StorageVolume"), not_found),
        (volume(Extra="1"), invalid),
        (volume(SystemCreationClassName=None), missing_key),
        (unknown_pool, not_found),
    ]
    for path, want in bad_keys:
        got = error_of(conn.GetInstance, path)
        check(got is not None and got[0] == want and got[1], f"GetInstance {path}: {got}, expected {want}")
    for source in [unknown_pool, volume(SystemName="ZARN:NOSUCHNAS"), volume(DeviceID="4242")]:
        for assoc in [None, "CIM_AllocatedFromStoragePool"]:
            got = error_of(conn.AssociatorNames, source, AssocClass=assoc)
            check(got is not None and got[0] == not_found, f"AssociatorNames of {source} by {assoc}: {got}")
    wrong_system = service.copy()
    wrong_system.keybindings["SystemName"] = "ZARN:NOSUCHNAS"
    got = error_of(conn.InvokeMethod, create, wrong_system, Size=Uint64(GIB), InPool=pool_of[first_pool])
    check(got is not None and got[0] == not_found, f"a method of an unknown system's service: {got}")
    check(nas.snapshot() == before, "the key checks changed nothing")

    print("names compared without regard to case")
    check(names(conn.EnumerateInstanceNames("zarn_storagepool")) == names(pools), "zarn_storagepool lists the pools")
    lower = pool_of[first_pool].copy()
    lower.keybindings = {"instanceid": lower.keybindings["InstanceID"]}
    lower.classname = "zarn_storagepool"
    check(error_of(conn.GetInstance, lower) is None, "a pool by lower-case class and key names")
    code, out = conn.InvokeMethod(create.lower(), service, size=Uint64(GIB), inpool=pool_of[first_pool],
                                  elementname="lower-case")
    check(code == 0, f"a method and its parameters in lower case: {code}")
    if code == 0:
        conn.InvokeMethod("returntostoragepool", service, theelement=out["TheElement"])
    check(nas.snapshot() == before, "the lower-case volume is gone again")

    print("names cross the road byte for byte")
    for name in ["étude-é", "  pad  ", "测试"]:
        code, out = make(ElementName=name, Size=Uint64(GIB), InPool=pool_of[first_pool])
        check(code == 0, f"{name!r} created: {code}")
        if code != 0:
            continue
        index = int(out["TheElement"].keybindings["DeviceID"])
        check(nas.luns()[index]["lunName"].encode() == name.encode(), f"the client library reads {name!r} back")
        check(conn.GetInstance(out["TheElement"])["ElementName"] == name, f"GetInstance reads {name!r} back")
        conn.InvokeMethod("ReturnToStoragePool", service, TheElement=out["TheElement"])
    check(nas.snapshot() == before, "the named volumes are gone again")

    print("one NAS that fails does not hide the other; a provider-side failure is a CIM error")
    inventory = Inventory()
    try:
        inventory.with_second_nas()
        systems = conn.EnumerateInstances("CIM_ComputerSystem")
        status = {s["Name"]: list(s["OperationalStatus"]) for s in systems}
        check(status == {system_name: [2], "ZARN:ZN2099X0009": [13]},
              f"both systems, the failing one Lost Communication: {status}")
        check(len(conn.EnumerateInstanceNames("CIM_StorageVolume")) == len(state["luns"]),
              "the volumes of the good NAS are listed all the same")
        inventory.write("<NasInfo><NasList><Nas>")  # no inventory at all
        started = time.monotonic()
        got = error_of(conn.EnumerateInstances, "CIM_StoragePool")
        check(got is not None and got[0] == pywbem.CIM_ERR_FAILED and got[1] and time.monotonic() - started < 10,
              f"an unreadable inventory: CIM_ERR_FAILED with a text at once: {got}")
    finally:
        inventory.restore()
    check(names(conn.EnumerateInstanceNames("CIM_StoragePool")) == names(pools), "the provider answers again")

    print("several clients at once")

    def listing(i):
        own = pywbem.WBEMConnection(url, default_namespace=ns, timeout=TIMEOUT)
        return names(own.EnumerateInstanceNames("CIM_StorageVolume" if i % 2 else "CIM_StoragePool"))

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as workers:
        answers = list(workers.map(listing, range(16)))
    check(all(a == names(volumes if i % 2 else pools) for i, a in enumerate(answers)),
          "16 enumerations from 8 clients at once")

    unload = os.environ.get("NORVO_CIMOM_UNLOAD")
    if unload:
        print("after the provider's unload the provider answers again")
        check(subprocess.run(unload, shell=True, timeout=4 * TIMEOUT).returncode == 0, f"the unload: {unload}")
    else:
        print("after the unload timer the provider answers again")
        time.sleep(2 * args.unload_after + 4)
    check(names(conn.EnumerateInstanceNames("CIM_StoragePool")) == names(pools), "the pools after the unload")

    if failures:
        print(f"smis_e2e: FAILED ({len(failures)} checks)", file=sys.stderr)
        return 1
    print("smis_e2e: OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
