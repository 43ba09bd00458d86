"""Start-up on Linux: from exec to the first presented frame, probed on each path in turn."""

import time

from frames import run_order
from harnesses import Measured, median, run_harness
from rows import STARTUP_PAUSE_SECONDS

# The pieces of a probe, each the median over the probes.
PIECES = ("startup_ms", "to_main_ms", "init_ms", "first_frame_ms")
# The main thread's CPU time from its start to the first frame.
MAIN_CPU = "main_cpu_ms"


def summarize(found):
    """The median of each piece over the probes that ran, and every probe's total; None when
    none ran. With them the main thread's CPU time to the first frame: its median, its mean
    (Wine counts it in 10 ms ticks, which the mean of many probes resolves and the median
    does not) and every probe's, where the harness reports it (a build before it does not)."""
    done = [p for p in found if p]
    if not done:
        return None
    summary = {key: median(p[key] for p in done) for key in PIECES}
    summary["runs"] = [p["startup_ms"] for p in done]
    cpu = [p[MAIN_CPU] for p in done if p.get(MAIN_CPU) is not None]
    summary[MAIN_CPU] = median(cpu)
    summary[MAIN_CPU + "_mean"] = sum(cpu) / len(cpu) if cpu else None
    summary[MAIN_CPU + "_runs"] = cpu
    return summary


def measure_startup(bench, runs):
    """Start-up probes of the paths alternated as the frame runs are (see run_order)."""
    failures = []
    probes = {path: [] for path, exe in bench.exes.items() if exe}
    for run in range(runs):
        for path in run_order(run, None):
            if path in probes:
                # A connection made right after another process has closed its own waits
                # 25 to 55 ms for the server's answer; a pause keeps that out of the probe.
                time.sleep(STARTUP_PAUSE_SECONDS)
                probes[path].append(run_harness(bench.exes[path], ["--startup"], bench.run_dir,
                                                failures))
    result = {}
    for path, found in probes.items():
        summary = summarize(found)
        if summary:
            result[path] = summary
    return Measured(result, failures)
