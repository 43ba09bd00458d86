#!/usr/bin/env python3
"""Runs the frame harness and the micro-benchmarks of a Release build and prints one table.

The program's own frame (emulated path) and the same scene drawn straight on the host
(native path) run as separate processes, alternately, so that both see the same machine load;
each figure is the median over the runs, and the ratio is taken per run pair.
"""

import argparse
import datetime
import os
import platform
import re
import sys
import tempfile

import wine_rows
from allocations import measure_allocations
from frames import measure_frames
from harnesses import (Bench, Counters, copy_run_files, dump_port_programs, log,
                       screen_width, xserver_pid)
from heap import measure_heap
from host_calls import measure_host_calls
from instructions import measure_instructions
from micro import measure_micro
from report import write_report
from rows import SIZES, WINE_MIN_RUNS
from startup import measure_startup
from syscalls import STRACE_TIMEOUT_SECONDS, Tracer, measure_syscalls

# The X request counter, preloaded into the counted harness runs.
COUNTER = "liblumivane_x_request_counter.so"


def machine():
    info = {"host": platform.node(), "kernel": platform.release(), "cores": os.cpu_count(),
            # llvmpipe's rasteriser threads, the same for both paths
            "lp_num_threads": os.environ.get("LP_NUM_THREADS", "default")}
    try:
        with open("/proc/cpuinfo") as cpu:
            names = re.findall(r"^model name\s*:\s*(.*)$", cpu.read(), re.M)
            info["cpu"] = names[0] if names else platform.processor()
    except OSError:
        info["cpu"] = platform.processor()
    return info


def harnesses(frame_dir):
    """The Linux harnesses by path, None where one is not built."""
    exes = {"emulated": os.path.join(frame_dir, "lumivane_bench_emulated"),
            "native": os.path.join(frame_dir, "lumivane_bench_native")}
    for path in list(exes):
        if not os.access(exes[path], os.X_OK):
            log("the %s harness is not built (%s)" % (path, exes[path]))
            exes[path] = None
    return exes


def counters(frame_dir):
    pid = xserver_pid()
    if not pid:
        log("warning: the X server's process was not found; its CPU time is not measured")
    counter = os.path.join(frame_dir, COUNTER)
    return Counters(pid, os.path.abspath(counter) if os.path.exists(counter) else None)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--run-dir", required=True)
    parser.add_argument("--json", required=True)
    parser.add_argument("--svg", help="the ratios as a picture (plot_results.py) into this file")
    parser.add_argument("--runs", type=int, default=16,
                        help="runs of each path per row, best even (the 640 x 480, 4-light "
                             "row gets 2 N)")
    parser.add_argument("--min-time", default="0.1")
    parser.add_argument("--quick", action="store_true",
                        help="a handful of frames and one run of each: proves it runs")
    parser.add_argument("--windows-dir", action="append", default=[],
                        help="a MinGW build whose harnesses are timed under Wine, emulated "
                             "against native; may be repeated")
    parser.add_argument("--no-callgrind", action="store_true",
                        help="skip counting instructions per frame under callgrind")
    options = parser.parse_args()

    runs = 1 if options.quick else options.runs
    quick = options.quick
    frame_dir = os.path.join(options.build_dir, "bench", "frame")
    exes = harnesses(frame_dir)
    if not exes["native"]:
        return 1
    # A scratch copy of the run directory: the harness writes the program's log where it
    # runs, and the build's own run directory belongs to the program and its tests.
    source_dir = os.path.abspath(options.run_dir)
    scratch = tempfile.TemporaryDirectory(prefix="lumivane-bench-")
    missing = copy_run_files(source_dir, scratch.name)
    if missing:
        log("warning: %s missing from %s" % (", ".join(missing), source_dir))
    bench = Bench(exes, scratch.name, counters(frame_dir))
    tracer = Tracer(STRACE_TIMEOUT_SECONDS[quick])
    failures = []

    def measured(found):
        failures.extend(found.failures)
        return found.data

    results = {"machine": machine(), "runs": runs,
               "date": datetime.datetime.now().strftime("%Y-%m-%d %H:%M")}
    programs_dir = tempfile.TemporaryDirectory(prefix="lumivane-programs-")
    programs = None
    if exes["emulated"]:
        programs = dump_port_programs(exes["emulated"], bench.run_dir, programs_dir.name,
                                      failures)
    log("== frames")
    width = screen_width()
    if width is not None and width < 3 * SIZES[-1][0]:
        log("warning: the screen is %d pixels wide; the runs' windows will overlap at %d x %d "
            "(scripts/bench starts a screen wide enough)" % (width, SIZES[-1][0], SIZES[-1][1]))
    load_before = os.getloadavg()[0]
    results["frames"] = measured(measure_frames(bench, runs, quick, programs))
    results["machine"]["load"] = "%.1f to %.1f" % (load_before, os.getloadavg()[0])
    if options.windows_dir and exes["emulated"]:
        log("== the Windows builds under Wine, emulated against native")
        results.update(measured(wine_rows.measure_wine(
            exes["emulated"], options.windows_dir, source_dir, max(runs, WINE_MIN_RUNS), quick,
            startup_runs=runs)))
    log("== system calls per frame (strace)")
    results["syscalls"] = measured(measure_syscalls(bench, tracer, quick))
    for row in results["frames"]:
        if row.get("renderer"):
            results["machine"]["gl_renderer"] = row["renderer"]
            results["machine"]["gl_version"] = row["version"]
    log("== host GL calls per frame (apitrace)")
    results["host_calls"] = measured(measure_host_calls(bench, programs, quick))
    log("== start-up")
    results["startup"] = measured(measure_startup(bench, runs))
    log("== heap allocations")
    results["allocations"] = measured(measure_allocations(bench, quick))
    log("== heap trimming")
    results["heap"] = measured(measure_heap(bench, tracer, min(runs, 5), quick))
    if not quick and not options.no_callgrind:
        log("== instructions per frame (callgrind; a few minutes)")
        results["instructions"] = measured(measure_instructions(bench, 10))
    log("== micro-benchmarks")
    results["micro"] = measured(measure_micro(os.path.abspath(options.build_dir),
                                              bench.run_dir,
                                              "0" if quick else options.min_time))
    results["skipped"] = tracer.skipped

    written = write_report(results, options.json, options.svg, sys.stdout)
    if failures:
        log("%d run(s) failed" % len(failures))
        return 1
    return 0 if written else 1


if __name__ == "__main__":
    sys.exit(main())
