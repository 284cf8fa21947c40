#!/usr/bin/env python3
"""The WebAssembly build under Node.js on every worked case: a quick check of
the page's core without a browser.

Runs `node morvel-freq.js` (built by emcmake with NODERAWFS, so it reads and
writes this machine's files) in a scratch copy of each case folder, answering
its prompts from answers.txt at the cases' clock, and compares every file the
run leaves, the console output and the exit status with the case's expected/.

Exit status 0 when all match, 1 otherwise, 77 (skipped) when the cases folder
or node is missing.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

CLOCK = "2025-03-07 14:05:00"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_case(node, program, folder):
    failures = []
    expected_folder = os.path.join(folder, "expected")
    scratch = tempfile.mkdtemp(prefix="node-case-")
    try:
        for name in os.listdir(folder):
            if os.path.isfile(os.path.join(folder, name)):
                shutil.copyfile(os.path.join(folder, name), os.path.join(scratch, name))
        before = set(os.listdir(scratch))
        with open(os.path.join(folder, "answers.txt"), "rb") as answers:
            run = subprocess.run([node, program], cwd=scratch, stdin=answers, capture_output=True, timeout=300,
                                 env=dict(os.environ, MORVEL_RUN_CLOCK=CLOCK))
        got = {name: read(os.path.join(scratch, name)) for name in set(os.listdir(scratch)) - before}
        got["stdout"], got["stderr"] = run.stdout, run.stderr
        got["status"] = b"%d\n" % run.returncode
        for name in sorted(set(os.listdir(expected_folder)) | set(got)):
            want_path = os.path.join(expected_folder, name)
            want = read(want_path) if os.path.exists(want_path) else None
            if name == "status" and want is not None and got[name].strip() == want.strip():
                continue
            if got.get(name) != want:
                failures.append(f"{os.path.basename(folder)}: {name} " +
                                ("missing" if name not in got else "not expected" if want is None else "differs"))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="the Node.js build, morvel-freq.js")
    parser.add_argument("--cases", required=True, help="the worked cases folder (../shared/cases)")
    args = parser.parse_args()
    node = shutil.which("node") or shutil.which("nodejs")
    if not node:
        print("SKIPPED: no node")
        return 77
    folders = sorted(os.path.join(args.cases, n) for n in os.listdir(args.cases)
                     if os.path.isdir(os.path.join(args.cases, n, "expected"))) if os.path.isdir(args.cases) else []
    if not folders:
        print(f"SKIPPED: no worked cases in {args.cases}")
        return 77
    failures = []
    for folder in folders:
        found = check_case(node, os.path.abspath(args.program), folder)
        print(os.path.basename(folder) + ": " + ("ok" if not found else f"{len(found)} differences"))
        failures += found
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
