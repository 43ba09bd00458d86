"""Heap allocations per frame after the first, ours and the host libraries', and where ours
are made."""

import os
import re
import shutil
import subprocess

from harnesses import Measured, run_harness


def resolve_sites(sites):
    """Function and line of each "allocation site: exe+0xoffset", through addr2line."""
    resolved = []
    for site in sites:
        match = re.match(r"allocation site: (.*)\+(0x[0-9a-f]+)", site)
        if not match or not shutil.which("addr2line"):
            resolved.append(site)
            continue
        done = subprocess.run(["addr2line", "-f", "-C", "-e", match.group(1), match.group(2)],
                              capture_output=True, text=True)
        lines = done.stdout.split("\n")
        resolved.append("%s (%s)" % (lines[0], os.path.basename(lines[1]) if len(lines) > 1
                                     else "?"))
    return resolved


def measure_allocations(bench, quick):
    failures = []
    result = {}
    for path, exe in bench.exes.items():
        if not exe:
            continue
        figures = run_harness(exe, ["--count-allocs", "--warmup=%d" % (1 if quick else 10),
                                    "--frames=%d" % (2 if quick else 50)], bench.run_dir,
                              failures)
        if figures:
            if "own_allocation_sites" in figures:
                figures["own_allocation_sites"] = resolve_sites(figures["own_allocation_sites"])
            result[path] = figures
    return Measured(result, failures)
