"""The GL and GLX calls per frame that reach the host's libGL, from an apitrace trace."""

import os
import shutil
import subprocess
import tempfile

from harnesses import Measured, log
from rows import HOST_CALL_FRAMES, HOST_CALL_ROW


def host_calls(command):
    """The GL and GLX calls per frame by name that reach the host's libGL, from an apitrace
    trace of the command (its frames end at each glXSwapBuffers), or None."""
    with tempfile.TemporaryDirectory() as scratch:
        trace = os.path.join(scratch, "frames.trace")
        done = subprocess.run(["apitrace", "trace", "-o", trace] + command,
                              capture_output=True, text=True, timeout=600)
        if done.returncode != 0 or not os.path.exists(trace):
            log("apitrace run failed: %s\n%s" % (" ".join(command), done.stderr[-1000:]))
            return None
        dump = subprocess.run(["apitrace", "dump", "--call-nos=no", trace],
                              capture_output=True, text=True, timeout=600)
    counts = {}
    frame = 0
    for line in dump.stdout.splitlines():
        name = line.split("(", 1)[0]
        if frame in HOST_CALL_FRAMES and name.startswith("gl") and "// fake" not in line:
            counts[name] = counts.get(name, 0) + 1
        if name == "glXSwapBuffers":
            frame += 1
    if frame < HOST_CALL_FRAMES[-1] + 1:
        return None
    return {name: n / len(HOST_CALL_FRAMES) for name, n in counts.items()}


def measure_host_calls(bench, programs, quick):
    """Host GL calls per frame of the emulated path, the native path, and the native path with
    the port's programs (apitrace; skipped where it is not installed)."""
    if quick or not shutil.which("apitrace"):
        return Measured({})
    exes = bench.exes
    width, height, lights = HOST_CALL_ROW
    base = ["--run-dir=" + bench.run_dir, "--size=%dx%d" % (width, height),
            "--lights=%d" % lights, "--warmup=1", "--frames=%d" % (HOST_CALL_FRAMES[-1] + 2)]
    commands = {"emulated": [exes["emulated"]] + base if exes["emulated"] else None,
                "native": [exes["native"]] + base}
    if programs:
        commands["native with the port's programs"] = [exes["native"]] + base + [
            "--vertex-program=" + programs[0], "--fragment-program=" + programs[1]]
    result = {}
    for path, command in commands.items():
        counted = host_calls(command) if command else None
        if counted is not None:
            result[path] = counted
    return Measured(result)
