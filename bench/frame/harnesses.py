"""Starting the frame harnesses and reading their figures: what every measurement shares.

A measurement returns a Measured: its data, and the commands that failed on the way, which
the report counts."""

import dataclasses
import functools
import json
import os
import re
import shutil
import statistics
import subprocess
import sys

from rows import FRAMES_LEAST, RUN_FILES, RUN_SECONDS


@dataclasses.dataclass
class Measured:
    data: object
    failures: list = dataclasses.field(default_factory=list)


@dataclasses.dataclass
class Counters:
    """What a counted harness run is measured with: the X server's process (its CPU time per
    frame) and the X request counter preloaded into the harness; either may be missing."""
    xserver_pid: int = None
    request_counter: str = None


@dataclasses.dataclass
class Bench:
    """The Linux harnesses by path (None where one is not built), the scratch run directory
    they run in, and their counters."""
    exes: dict
    run_dir: str
    counters: Counters = dataclasses.field(default_factory=Counters)


def log(message):
    print(message, file=sys.stderr, flush=True)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(value, digits):
    return "n/a" if value is None else "%.*f" % (digits, value)


def copy_run_files(source_dir, into):
    """Copies what the program reads from its run directory; the names of those missing."""
    missing = []
    for name in RUN_FILES:
        if os.path.exists(os.path.join(source_dir, name)):
            shutil.copy(os.path.join(source_dir, name), into)
        else:
            missing.append(name)
    return missing


def xserver_pid():
    """The X server of DISPLAY: the process that holds its listening socket (a server
    started with -displayfd writes no lock file)."""
    match = re.match(r"^[^:]*:(\d+)", os.environ.get("DISPLAY", ""))
    if not match:
        return None
    name = "/tmp/.X11-unix/X" + match.group(1)
    inodes = set()
    try:
        with open("/proc/net/unix") as sockets:
            for line in sockets:
                fields = line.split()
                if len(fields) >= 8 and fields[7].lstrip("@") == name:
                    inodes.add("socket:[%s]" % fields[6])
    except OSError:
        return None
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            for fd in os.listdir("/proc/%s/fd" % pid):
                if os.readlink("/proc/%s/fd/%s" % (pid, fd)) in inodes:
                    return int(pid)
        except OSError:
            continue
    return None


def screen_width():
    """The width of DISPLAY's screen in pixels (xdpyinfo), or None."""
    try:
        done = subprocess.run(["xdpyinfo"], capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    match = re.search(r"dimensions:\s+(\d+)x\d+ pixels", done.stdout)
    return int(match.group(1)) if match else None


def harness_command(exe, args, run_dir, counters=None):
    """The command line and environment of one harness process; with counters, with the X
    server's CPU time and the X request counter."""
    command = [exe, "--run-dir=" + run_dir] + args
    environment = None
    if counters:
        if counters.xserver_pid:
            command.append("--xserver-pid=%d" % counters.xserver_pid)
        if counters.request_counter:
            environment = dict(os.environ, LD_PRELOAD=counters.request_counter)
    return command, environment


def harness_figures(command, returncode, stdout, stderr, failures):
    """The JSON line of a finished harness process, or None with the reason logged and the
    command added to failures."""
    lines = [line for line in stdout.splitlines() if line.startswith("{")]
    if returncode != 0 or not lines:
        log("failed (%s): %s\n%s" % (returncode, " ".join(command), stderr[-2000:]))
        failures.append(command)
        return None
    figures = json.loads(lines[-1])
    sites = [line for line in stderr.splitlines() if line.startswith("allocation site")]
    if sites:
        figures["own_allocation_sites"] = sites
    return figures


def figures_reader(failures):
    """harness_figures as turns.run_in_turns calls it, its failures into `failures`."""
    return functools.partial(harness_figures, failures=failures)


def run_harness(exe, args, run_dir, failures, timeout=600, counters=None):
    """One harness process; its JSON line, or None with the reason logged."""
    command, environment = harness_command(exe, args, run_dir, counters)
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                              env=environment)
    except subprocess.TimeoutExpired:
        log("timed out: " + " ".join(command))
        failures.append(command)
        return None
    except OSError as error:
        log("cannot start %s: %s" % (command[0], error))
        failures.append(command)
        return None
    return harness_figures(command, done.returncode, done.stdout, done.stderr, failures)


def frames_for(exe, run_dir, args, quick, most, failures):
    """Frames for about RUN_SECONDS of exe at this row (at most `most`), the same for every
    path of the row."""
    if quick:
        return 3
    probe = run_harness(exe, args + ["--warmup=10", "--frames=60"], run_dir, failures)
    fps = probe["fps"] if probe else 200.0
    return max(FRAMES_LEAST, min(most, int(round(fps * RUN_SECONDS))))


def dump_port_programs(exe, run_dir, directory, failures):
    """The host programs the port makes for the program's frame: (vertex file, fragment file)."""
    figures = run_harness(exe, ["--warmup=1", "--frames=2", "--dump-programs=" + directory],
                          run_dir, failures)
    if not figures:
        return None

    def last(prefix):
        numbered = [(int(re.search(r"(\d+)", f).group(1)), f) for f in os.listdir(directory)
                    if f.startswith(prefix)]
        return os.path.join(directory, max(numbered)[1]) if numbered else None
    vertex, fragment = last("vertex_"), last("fragment_")
    return (vertex, fragment) if vertex and fragment else None
