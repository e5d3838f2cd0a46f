#!/usr/bin/env python3
"""One row of the whole-road benchmark (scripts/bench-cimom): wbemcli
enumerates the LUN instances of a NAS through sfcbd, once served by the
sample provider (our libraries, the simulator) and once by the fixed
provider (instances made up in place), alternating ours, fixed, fixed,
ours so that both meet the same machine. Prints one JSON line: the LUN
count and the median seconds of each side.

usage: road_bench.py --luns N --rounds R   (SFCB_URL from with-sfcb)
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

CALL_SECONDS = 120


def enumerate_seconds(class_name, expected):
    started = time.perf_counter()
    done = subprocess.run(["wbemcli", "ei", f"{os.environ['SFCB_URL']}:{class_name}"],
                          capture_output=True, text=True, timeout=CALL_SECONDS)
    seconds = time.perf_counter() - started
    instances = sum(1 for line in done.stdout.splitlines() if line.strip())
    if done.returncode != 0 or instances != expected:
        sys.exit(f"road_bench: {class_name}: {instances} instances, not {expected}: "
                 f"{done.stderr.strip()}")
    return seconds


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--luns", type=int, required=True)
    options.add_argument("--rounds", type=int, required=True)
    args = options.parse_args()
    sides = {"ZARN_StorageVolume": [], "ZARN_FixedVolume": []}
    # The first call of each side pays for the provider process, its login
    # and the class cache: not part of the road of a served enumeration.
    for class_name in sides:
        enumerate_seconds(class_name, args.luns)
    for round_number in range(args.rounds):
        order = list(sides) if round_number % 2 == 0 else list(reversed(sides))
        for class_name in order:
            sides[class_name].append(enumerate_seconds(class_name, args.luns))
    print(json.dumps({
        "luns": args.luns,
        "ours": statistics.median(sides["ZARN_StorageVolume"]),
        "fixed": statistics.median(sides["ZARN_FixedVolume"]),
    }))


if __name__ == "__main__":
    main()
