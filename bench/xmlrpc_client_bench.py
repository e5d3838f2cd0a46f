#!/usr/bin/env python3
"""The same calls and walks as the C++ scenarios, with Python's xmlrpc.client.

This is what a provider developer would otherwise script: one ServerProxy
reused for every call (it keeps its connection), each reply checked for its
result code and walked into plain objects holding the same members as the
client library's records.

    xmlrpc_client_bench.py --out results.json   time the scenarios (median of rounds)
    xmlrpc_client_bench.py --peak N [--calls K] K getLunList calls of N LUNs (default 1);
                                                print the peak and the median time, as
                                                norvo_bench_peak does

Needs the bench service on 127.0.0.1:11169 (scripts/bench starts it).
"""

import argparse
import json
import statistics
import sys
import time
import xmlrpc.client

ENDPOINT = "http://127.0.0.1:11169/zarnremoteapi.rem"
TIMEOUT_MS = 30000
LIST_SIZES = (1, 100, 1000, 10000)


class Lun:
    __slots__ = ("lunStatus", "lunIndex", "lunName", "lunNaa", "lunCapacity", "lunPath",
                 "lunType", "isThinProvision", "poolID", "progress", "encryptionEnabled",
                 "isLocked", "blockSize", "Owner", "lunTargetList")


def checked(reply):
    if not isinstance(reply, dict):
        raise RuntimeError("Invalid usage")
    code = reply["resultCode"]
    message = reply["resultMessage"]
    if code != 0:
        raise RuntimeError("FAILED: %s (%d)" % (message, code))
    return reply


def walk_lun(members):
    lun = Lun()
    status = members["lunStatus"]
    lun.lunStatus = 0 if status == 3 else status
    lun.lunIndex = members["lunIndex"] & 0xFFFFFFFF
    lun.lunName = members["lunName"]
    lun.lunNaa = members["lunNaa"]
    lun.lunCapacity = int(members["lunCapacity"] or 0)
    lun.lunPath = members["lunPath"]
    lun.lunType = members["lunType"]
    lun.isThinProvision = members["isThinProvision"]
    lun.poolID = members["poolID"]
    lun.progress = members["progress"]
    lun.encryptionEnabled = members["encryptionEnabled"]
    lun.isLocked = members["isLocked"]
    lun.blockSize = int(members["blockSize"] or 0)
    lun.Owner = members["Owner"]
    lun.lunTargetList = [target & 0xFFFFFFFF for target in members["lunTargetList"]]
    return lun


def get_lun_list(proxy, size):
    reply = checked(proxy.zarnRemoteAPI.getLunList(size, False, TIMEOUT_MS))
    return [walk_lun(lun) for lun in reply["lunList"]]


def get_lun_info(proxy):
    return walk_lun(checked(proxy.zarnRemoteAPI.getLunInfo(1, 42, False, TIMEOUT_MS)))


def median_time(action, rounds, round_seconds):
    """Median over rounds of the time of one action; each round repeats the
    action until it has taken at least round_seconds."""
    times = []
    for _ in range(rounds):
        count = 0
        start = time.perf_counter()
        while True:
            action()
            count += 1
            elapsed = time.perf_counter() - start
            if elapsed >= round_seconds:
                break
        times.append(elapsed / count)
    return statistics.median(times)


def result(name, seconds):
    return {"name": name + "_median", "run_name": name, "run_type": "aggregate",
            "aggregate_name": "median", "real_time": seconds * 1e6, "time_unit": "us"}


def peak_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", help="write the timings here as JSON")
    parser.add_argument("--peak", type=int, help="getLunList calls of this size, then the peak")
    parser.add_argument("--calls", type=int, default=1, help="how many calls --peak makes")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--sizes", type=int, nargs="*", default=LIST_SIZES,
                        help="the list sizes that --out times")
    parser.add_argument("--round-seconds", type=float, default=0.5)
    args = parser.parse_args()

    proxy = xmlrpc.client.ServerProxy(ENDPOINT)
    if args.peak is not None:
        times = []
        for _ in range(max(1, args.calls)):
            # Freeing the records is part of a call, as in norvo_bench_peak.
            start = time.perf_counter()
            count = len(get_lun_list(proxy, args.peak))
            times.append(time.perf_counter() - start)
            if count != args.peak:
                sys.exit("xmlrpc_client_bench: %d LUNs instead of %d" % (count, args.peak))
        print(json.dumps({"name": "GetLunList/python/%d" % args.peak, "peak_kib": peak_kib(),
                          "median_us": round(statistics.median(times) * 1e6, 1)}))
        return

    results = [result("GetLunInfo/python",
                      median_time(lambda: get_lun_info(proxy), args.rounds, args.round_seconds))]
    for size in args.sizes:
        results.append(result("GetLunList/python/%d" % size,
                              median_time(lambda: get_lun_list(proxy, size), args.rounds,
                                          args.round_seconds)))
    document = json.dumps({"benchmarks": results}, indent=1)
    if args.out:
        with open(args.out, "w") as out:
            out.write(document + "\n")
    else:
        print(document)


if __name__ == "__main__":
    main()
