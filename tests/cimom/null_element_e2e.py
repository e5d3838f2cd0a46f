#!/usr/bin/env python3
"""A null element of a CMPI string array read inside the object manager:
the probe provider ZarnArrayProbe (probe/array_probe.cpp) builds arrays
with the object manager's own array type, elements set and then set to
null, elements never set, and a copy of the array that the object manager
makes into method arguments, and reads every element with cmpi::GetString.
Each null element must read as the empty text, and the provider process
must live on through every call (the same ProcessId each time). Run by
tests/cimom/robustness_stage; gets NORVO_CIMOM_URL and
NORVO_CIMOM_NAMESPACE from with-sfcb.

A client cannot send a null element itself: sfcb's CIM-XML parser takes a
VALUE.NULL inside a VALUE.ARRAY for a VALUE with a bad attribute list, logs
that, and closes the connection without an answer, before any provider sees
the request. That is checked last: the parser's word in sfcbd's log
(SFCB_LOG), and the same probe process answering afterwards.
"""

import http.client
import os
import sys
import urllib.parse

import pywbem
from pywbem import CIMParameter, Uint32

from checks import check, verdict

TIMEOUT = 30


def send_value_null(url, namespace):
    """InvokeMethod ReadStrings with Texts = ["a", null], as CIM-XML puts it
    (pywbem sends no null element); the HTTP status and the body."""
    steps = "".join(f'<NAMESPACE NAME="{step}"/>' for step in namespace.split("/"))
    body = ('<?xml version="1.0" encoding="utf-8" ?>'
            '<CIM CIMVERSION="2.0" DTDVERSION="2.0"><MESSAGE ID="1001" PROTOCOLVERSION="1.0"><SIMPLEREQ>'
            f'<METHODCALL NAME="ReadStrings"><LOCALCLASSPATH><LOCALNAMESPACEPATH>{steps}</LOCALNAMESPACEPATH>'
            '<CLASSNAME NAME="ZARN_ArrayProbe"/></LOCALCLASSPATH>'
            '<PARAMVALUE NAME="Texts" PARAMTYPE="string"><VALUE.ARRAY><VALUE>a</VALUE><VALUE.NULL/>'
            '</VALUE.ARRAY></PARAMVALUE>'
            '<PARAMVALUE NAME="Size" PARAMTYPE="uint32"><VALUE>2</VALUE></PARAMVALUE>'
            '</METHODCALL></SIMPLEREQ></MESSAGE></CIM>').encode("utf-8")
    where = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(where.hostname, where.port, timeout=TIMEOUT)
    try:
        connection.request("POST", "/cimom", body, {
            "Content-Type": 'application/xml; charset="utf-8"', "CIMOperation": "MethodCall",
            "CIMMethod": "ReadStrings", "CIMObject": f"{namespace}:ZARN_ArrayProbe"})
        response = connection.getresponse()
        return response.status, response.read().decode("utf-8", errors="replace")
    finally:
        connection.close()


def main():
    conn = pywbem.WBEMConnection(os.environ["NORVO_CIMOM_URL"],
                                 default_namespace=os.environ["NORVO_CIMOM_NAMESPACE"], timeout=TIMEOUT)
    probe = pywbem.CIMClassName("ZARN_ArrayProbe", namespace=os.environ["NORVO_CIMOM_NAMESPACE"])

    def read(texts, null_at, size):
        params = [CIMParameter("Texts", "string", value=texts, is_array=True), ("Size", Uint32(size))]
        if null_at:
            params.append(("NullAt", [Uint32(i) for i in null_at]))
        returned, out = conn.InvokeMethod("ReadStrings", probe, Params=params)
        return returned, list(out["Read"] or []), list(out["ReadFromCopy"] or []), out["ProcessId"]

    print("null elements of string arrays read as the empty text, and the provider lives on")
    cases = [  # what it is, the texts set, the elements then set to null, the size, what each reads as
        ("every element set", ["a", "étude-é", "  pad  "], [], 3, ["a", "étude-é", "  pad  "]),
        ("set, then set to null", ["before", "kept"], [0], 2, ["", "kept"]),
        ("never set, after the set ones", ["a"], [], 3, ["a", "", ""]),
        ("none ever set", [], [], 4, ["", "", "", ""]),
        ("nulled and never set together", ["x", "before", "z"], [1, 2], 5, ["x", "", "", "", ""]),
    ]
    processes = set()
    for what, texts, null_at, size, want in cases:
        try:
            returned, made, copy, process = read(texts, null_at, size)
        except pywbem.Error as error:  # a garbled answer too: the bytes of a stale pointer
            check(False, f"{what}: the probe failed: {error}")
            continue
        check(returned == size, f"{what}: ReadStrings returned {returned}, not {size}")
        check(made == want, f"{what}: the array made reads {made}, not {want}")
        check(copy == want, f"{what}: its copy in method arguments reads {copy}, not {want}")
        processes.add(int(process))
    check(len(processes) == 1, f"one provider process answered every call: {sorted(processes)}")

    print("a VALUE.NULL element sent by a client: refused by sfcb's parser, the provider untouched")
    try:
        status, answer = send_value_null(os.environ["NORVO_CIMOM_URL"], os.environ["NORVO_CIMOM_NAMESPACE"])
        print(f"  sfcb answers {status}: {answer[:300]}")
    except (http.client.HTTPException, OSError) as error:
        print(f"  sfcb answers nothing: {error!r}")
    with open(os.environ["SFCB_LOG"], encoding="utf-8", errors="replace") as log:
        check("Bad attribute list for VALUE: .NULL/>" in log.read(),
              "sfcb's parser refused the VALUE.NULL element (its word in sfcbd's log)")
    try:
        _, made, _, process = read(["after"], [], 1)
        check(made == ["after"] and {int(process)} == processes,
              f"the same provider process answers after the refusal: {process}, {made}")
    except pywbem.Error as error:
        check(False, f"the probe after the refusal: {error}")

    return verdict("null_element_e2e")


if __name__ == "__main__":
    sys.exit(main())
