"""Every Google Benchmark executable under the build's bench/, run once each."""

import json
import os
import subprocess
import tempfile

from harnesses import Measured, log

# The frame harnesses live under bench/ too.
HARNESSES = ("lumivane_bench_emulated", "lumivane_bench_native")


def find_micro_benchmarks(build_dir):
    found = []
    for root, _, files in os.walk(os.path.join(build_dir, "bench")):
        for name in sorted(files):
            path = os.path.join(root, name)
            if name in HARNESSES or not os.access(path, os.X_OK) or name.endswith(".py"):
                continue
            with open(path, "rb") as binary:
                if binary.read(4) != b"\x7fELF":
                    continue
                binary.seek(0)
                # Linked with Google Benchmark, shared or static.
                image = binary.read()
                if b"libbenchmark" not in image and b"benchmark_min_time" not in image:
                    continue
            found.append(path)
    return sorted(found)


def benchmark_entries(exe, report):
    """The rows of one executable's Google Benchmark JSON report (aggregates left out)."""
    entries = []
    for b in report.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        if b.get("error_occurred"):
            entries.append({"executable": os.path.basename(exe), "name": b["name"],
                            "skipped": b.get("error_message", "error")})
            continue
        entries.append({
            "executable": os.path.basename(exe), "name": b["name"],
            "real_time": b["real_time"], "cpu_time": b["cpu_time"],
            "time_unit": b.get("time_unit", "ns"), "iterations": b["iterations"],
        })
    return entries


def run_micro_benchmarks(executables, run_dir, min_time):
    failures = []
    results = []
    for exe in executables:
        with tempfile.NamedTemporaryFile("r", suffix=".json") as out:
            command = [exe, "--benchmark_min_time=%s" % min_time,
                       "--benchmark_out=" + out.name, "--benchmark_out_format=json"]
            # Start-up pieces read the pictures from the run directory.
            done = subprocess.run(command, capture_output=True, text=True, cwd=run_dir,
                                  timeout=900)
            if done.returncode != 0:
                log("micro-benchmark failed: %s\n%s" % (exe, done.stderr[-2000:]))
                failures.append(command)
            try:
                report = json.load(out)
            except ValueError:
                continue
        results += benchmark_entries(exe, report)
    return Measured(results, failures)


def measure_micro(build_dir, run_dir, min_time):
    return run_micro_benchmarks(find_micro_benchmarks(build_dir), run_dir, min_time)
