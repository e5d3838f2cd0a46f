#!/usr/bin/env python3
"""Reads back, through the interop namespace, the profile that
scripts/pegasus/profile-probe.mof registers for the sample provider: run by
scripts/test-pegasus inside scripts/pegasus/with-pegasus, against the NAS of
the state FILE.

usage: profile-probe.py --state FILE

OpenPegasus must advertise the registration as a CIM_RegisteredProfile, and
its ElementConformsToProfile associations must lead from that profile to
exactly the provider's instances of the ConformingElements class.
"""

import argparse
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "cimom"))
from storage_provider_e2e import check, run, wbemcli  # noqa: E402


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--state", required=True)
    args = options.parse_args()
    state = json.load(open(args.state, encoding="utf-8"))
    url = os.environ["NORVO_CIMOM_URL"]
    interop = os.environ["NORVO_CIMOM_INTEROP_NAMESPACE"]
    namespace = os.environ["NORVO_CIMOM_NAMESPACE"]

    print("the registered profile is advertised in the interop namespace")
    profiles = {record["InstanceID"]: record
                for record in wbemcli("ei", f"{url}/{interop}:CIM_RegisteredProfile")}
    array = profiles.get("SNIA+Array+1.8.0", {})
    check((array.get("RegisteredOrganization"), array.get("RegisteredName"),
           array.get("RegisteredVersion")) == ("11", "Array", "1.8.0"),
          f"SNIA's Array profile 1.8.0 among the profiles: {sorted(profiles)}")

    print("its conforming elements are the provider's pools")
    profile = f'{url}/{interop}:PG_RegisteredProfile.InstanceID="SNIA+Array+1.8.0"'
    names = [record[""] for record in
             wbemcli("ain", "-ac", "CIM_ElementConformsToProfile", profile)]
    pools = {
        re.search(r'PoolID="([^"]*)"', name).group(1)
        for name in names if f"/{namespace}:ZARN_StoragePool." in name
    }
    check(pools == {pool["poolID"] for pool in state["pools"]},
          f"the elements conforming to the profile are the pools of the state: {names}")

    return 0


if __name__ == "__main__":
    run(main, "profile-probe")
