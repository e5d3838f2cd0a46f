#!/usr/bin/env python3
"""The management service restarted under a busy provider inside the object
manager. with-simulated-nas stops the simulator on SIGUSR1 and starts it
again on SIGUSR2 (NAS_SIMULATOR_CONTROL_PID); the restarted one knows no
registration and hands out identifiers from 0 again. One client keeps
calling the sample provider (EnumerateInstanceNames of the pools) through
two restarts:

1. While the service is away every call fails with CIM_ERR_FAILED. Once it
   is back the provider answers again within a few calls, by itself, in the
   same provider process (no unload in between).
2. Right after the second restart another program registers first, so it
   gets identifier 0: the identifier the provider held before (the first to
   register in the life before). The provider's calls must not go out on
   it: the other program's registration still works after them and after
   the provider's unload, and its release finds it.

Run by tests/cimom/robustness_stage, which checks the simulator's counts of
each life afterwards.

usage: service_restart_e2e.py --other-program PROGRAM
"""

import argparse
import os
import signal
import socket
import subprocess
import sys
import time

import pywbem
from pywbem import CIMError

from checks import check, verdict

TIMEOUT = 30
# Calls the provider may take after the service is back before it answers.
FEW_CALLS = 3


def service_listens():
    """Whether the service answers HTTP: a connection that carried no
    request would hold the simulator's stop for its read timeout."""
    try:
        with socket.create_connection(("127.0.0.1", 11169), timeout=1) as connection:
            connection.sendall(b"GET / HTTP/1.0\r\n\r\n")
            return connection.recv(16).startswith(b"HTTP/")
    except OSError:
        return False


def until(condition, what, seconds=20):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError(f"waited {seconds} s in vain for {what}")
        time.sleep(0.05)


def processes_with(file, text):
    """The processes of this PID namespace whose /proc file holds `text`."""
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/{file}", encoding="utf-8", errors="replace") as content:
                if text in content.read():
                    found.add(int(pid))
        except OSError:
            pass
    return found


def provider_processes():
    """The processes that have the sample provider's library loaded."""
    return processes_with("maps", "libzarnstorageprovider.so")


def simulator_processes():
    """The simulator's process, until with-simulated-nas has reaped it."""
    return processes_with("comm", "nas-simulator")


class OtherProgram:
    """tests/cimom/other_program: one command, one line of answer."""

    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=TIMEOUT)


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--other-program", required=True)
    args = options.parse_args()
    control = int(os.environ["NAS_SIMULATOR_CONTROL_PID"])
    conn = pywbem.WBEMConnection(os.environ["NORVO_CIMOM_URL"],
                                 default_namespace=os.environ["NORVO_CIMOM_NAMESPACE"], timeout=TIMEOUT)

    def pools():
        """The pools' InstanceIDs, or the CIM status code of the failure."""
        try:
            return sorted(p.keybindings["InstanceID"] for p in conn.EnumerateInstanceNames("CIM_StoragePool"))
        except CIMError as error:
            return error.status_code

    def service_away():
        os.kill(control, signal.SIGUSR1)
        # Gone, not only deaf: a start asked for while it stops would find it still there.
        until(lambda: not simulator_processes(), "the simulator to stop")
        answers = [pools() for _ in range(3)]
        check(answers == [pywbem.CIM_ERR_FAILED] * 3,
              f"while the service is away every call is CIM_ERR_FAILED: {answers}")

    def service_back():
        os.kill(control, signal.SIGUSR2)
        until(service_listens, "the simulator to start again")

    def answers_again(what):
        """Calls until the provider answers; how many it took."""
        for call in range(1, FEW_CALLS + 1):
            if pools() == want:
                return call
        check(False, f"{what}: the provider answers again within {FEW_CALLS} calls")
        return None

    want = pools()
    check(isinstance(want, list) and want, f"the provider lists the pools: {want}")
    busy = provider_processes()
    check(len(busy) == 1, f"one provider process: {busy}")

    print("the service restarted under the busy provider: it answers again by itself")
    service_away()
    service_back()
    took = answers_again("after the first restart")
    print(f"  answered again at call {took} after the service was back")
    check(provider_processes() == busy, "the same provider process, never unloaded, answers again")

    print("another program gets the provider's old identifier: the provider neither uses nor releases it")
    service_away()
    service_back()
    other = OtherProgram(args.other_program)
    try:
        registered = other.ask("register")
        check(registered == "registered 0",
              f"the other program registers first after the restart, as identifier 0: {registered}")
        took = answers_again("after the second restart")
        print(f"  answered again at call {took} after the service was back")
        check(provider_processes() == busy, "still the same provider process")
        for _ in range(5):
            check(pools() == want, "the provider keeps answering")
        check(other.ask("check") == "ok", "the other program's registration works after the provider's calls")
        until(lambda: not provider_processes(), "the unload timer to end the provider process", 30)
        check(other.ask("check") == "ok", "the other program's registration works after the provider's unload")
        released = other.ask("release")
        check(released == "released 0", f"the other program's release finds its registration: {released}")
    finally:
        other.close()
    check(pools() == want, "a new provider process answers after the unload")

    return verdict("service_restart_e2e")


if __name__ == "__main__":
    sys.exit(main())
