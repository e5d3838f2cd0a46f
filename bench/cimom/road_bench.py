#!/usr/bin/env python3
"""One row of the whole-road benchmark (scripts/bench-cimom): wbemcli asks
sfcbd for the volumes of a NAS of N LUNs, alternating so that every side
meets the same machine:

  enumerate    EnumerateInstances of ZARN_StorageVolume: the sample provider,
               our libraries, the bench service
  associators  Associators of the pool that holds them, through
               CIM_AllocatedFromStoragePool: the same, plus the provider's
               read of the pools and the association's routing in sfcbd
  fixed        EnumerateInstances of ZARN_FixedVolume: instances of the same
               class and values made up in place, no library, no service
  fixed associators
               the same instances as the Associators of ZARN_FixedPool through
               CIM_AllocatedFromStoragePool: the association's road without
               our libraries

The vendor class is asked rather than CIM_StorageVolume, which would list
the fixed provider's volumes too. Prints one JSON line: N and the median
seconds of each side.

usage: road_bench.py --luns N --rounds R --pool INSTANCEID   (with-sfcb's
environment)
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

CALL_SECONDS = 300


def seconds_of(arguments, expected):
    started = time.perf_counter()
    done = subprocess.run(["wbemcli", *arguments], capture_output=True, text=True, timeout=CALL_SECONDS)
    seconds = time.perf_counter() - started
    instances = sum(1 for line in done.stdout.splitlines() if line.strip())
    if done.returncode != 0 or instances != expected:
        sys.exit(f"road_bench: wbemcli {arguments[0]}: {instances} instances, not {expected}: "
                 f"{done.stderr.strip()}")
    return seconds


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--luns", type=int, required=True)
    options.add_argument("--rounds", type=int, required=True)
    options.add_argument("--pool", required=True)
    args = options.parse_args()
    storage = f"{os.environ['NORVO_CIMOM_URL']}/{os.environ['NORVO_CIMOM_NAMESPACE']}"
    sides = {
        "enumerate": ["ei", f"{storage}:ZARN_StorageVolume"],
        "associators": ["ai", "-ac", "CIM_AllocatedFromStoragePool", "-arc", "CIM_StorageVolume",
                        f'{storage}:ZARN_StoragePool.InstanceID="{args.pool}"'],
        "fixed": ["ei", f"{storage}:ZARN_FixedVolume"],
        "fixed associators": ["ai", "-ac", "CIM_AllocatedFromStoragePool", "-arc", "CIM_StorageVolume",
                              f'{storage}:ZARN_FixedPool.InstanceID="fixed"'],
    }
    times = {side: [] for side in sides}
    # The first call of each side pays for the provider process, its login
    # and the class cache: not part of the road of a served request.
    for arguments in sides.values():
        seconds_of(arguments, args.luns)
    for round_number in range(args.rounds):
        order = list(sides) if round_number % 2 == 0 else list(reversed(sides))
        for side in order:
            times[side].append(seconds_of(sides[side], args.luns))
    print(json.dumps({"luns": args.luns, **{side: statistics.median(t) for side, t in times.items()}}))


if __name__ == "__main__":
    main()
