#!/usr/bin/env python3
"""Reads back, through the interop namespace, the profile that
scripts/lib/pegasus/profile-probe.mof registers for the sample provider the
server's own way: run by scripts/test-pegasus inside
scripts/lib/pegasus/with-pegasus, against the NAS of the state FILE, with
pywbem on PYTHONPATH.

usage: profile-probe.py --state FILE

OpenPegasus must advertise the registration as a CIM_RegisteredProfile, and
its ElementConformsToProfile associations must lead from that profile to
exactly the provider's instances of the ConformingElements class.
"""

import argparse
import json
import os
import sys

import pywbem


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--state", required=True)
    args = options.parse_args()
    state = json.load(open(args.state, encoding="utf-8"))
    interop = os.environ["NORVO_CIMOM_INTEROP_NAMESPACE"]
    namespace = os.environ["NORVO_CIMOM_NAMESPACE"]
    conn = pywbem.WBEMConnection(os.environ["NORVO_CIMOM_URL"], default_namespace=interop, timeout=30)
    failures = []

    print("the profile registered the server's way is advertised in the interop namespace")
    profiles = {p["InstanceID"]: p for p in conn.EnumerateInstances("CIM_RegisteredProfile")}
    array = profiles.get("SNIA+Array+1.8.0")
    if array is None or (array["RegisteredOrganization"], array["RegisteredName"]) != (11, "Array"):
        failures.append(f"SNIA's Array profile 1.8.0 among the profiles: {sorted(profiles)}")

    print("its conforming elements are the provider's pools")
    if array is not None:
        elements = conn.AssociatorNames(array.path, AssocClass="CIM_ElementConformsToProfile",
                                        ResultRole="ManagedElement")
        pools = {p.keybindings["InstanceID"].rsplit(":", 1)[1] for p in elements
                 if p.namespace == namespace and p.classname.lower() == "zarn_storagepool"}
        if pools != {pool["poolID"] for pool in state["pools"]}:
            failures.append(f"the elements conforming to the profile are the pools of the state: {elements}")

    for failure in failures:
        print(f"  FAILED: {failure}", file=sys.stderr)
    print("profile-probe: " + ("FAILED" if failures else "OK"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
