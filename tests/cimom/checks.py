"""What the tests of tests/cimom/robustness_stage share: checks that note a
failure and go on, so that one run shows every failed check, and the verdict."""

import sys

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"  FAILED: {what}", file=sys.stderr)


def verdict(test):
    """The exit code of `test`, after its last line."""
    if failures:
        print(f"{test}: FAILED ({len(failures)} checks)", file=sys.stderr)
        return 1
    print(f"{test}: OK")
    return 0
