#!/usr/bin/env python3
"""Runs the frame harness and the micro-benchmarks of a Release build and prints one table.

The program's own frame (emulated path) and the same scene drawn straight on the host
(native path) run as separate processes, alternately, so that both see the same machine load;
each figure is the median over the runs, and the ratio is taken per run pair.
"""

import argparse
import datetime
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import turns
import wine_rows
from rows import (FRAMES_PER_BURST, LIGHTS, RUN_FILES, RUN_SECONDS, SIZES,
                  STARTUP_PAUSE_SECONDS, TARGET_LIGHTS, TARGET_SIZE, TARGET_STARTUP_BEHIND_MS,
                  TARGET_WINE_STARTUP_BEHIND_MS, target_for)

# The native path with the port's programs against its own: every row, and the rows at and
# above the target size with four lights.
TARGET_PORT_PROGRAMS = 0.99
TARGET_PORT_PROGRAMS_LARGE = 1.00
TARGET_STARTUP_MS = 300.0
# Where system calls are counted.
SYSCALL_ROWS = [(320, 240, 1), (640, 480, 4)]
COUNTER = "liblumivane_x_request_counter.so"
# The per-draw state sync with nothing changed, in nanoseconds.
TARGET_SYNC_NS = 1000.0
SYNC_BENCHMARK = re.compile(r"PrepareDrawUnchanged")
HARNESSES = ("lumivane_bench_emulated", "lumivane_bench_native")
failures = []


def log(message):
    print(message, file=sys.stderr, flush=True)


# Set in main: the X server's process (its CPU time per frame) and the X request counter.
XSERVER_PID = None
COUNTER_PATH = None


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


def harness_command(exe, args, run_dir, counted):
    """The command line and environment of one harness process. counted: with the X
    server's CPU time and the X request counter."""
    command = [exe, "--run-dir=" + run_dir] + args
    environment = None
    if counted:
        if XSERVER_PID:
            command.append("--xserver-pid=%d" % XSERVER_PID)
        if COUNTER_PATH:
            environment = dict(os.environ, LD_PRELOAD=COUNTER_PATH)
    return command, environment


def harness_figures(command, returncode, stdout, stderr):
    """The JSON line of a finished harness process, or None with the reason logged."""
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


def screen_width():
    """The width of DISPLAY's screen in pixels (xdpyinfo), or None."""
    try:
        done = subprocess.run(["xdpyinfo"], capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    match = re.search(r"dimensions:\s+(\d+)x\d+ pixels", done.stdout)
    return int(match.group(1)) if match else None


def run_harness(exe, args, run_dir, timeout=600, counted=False):
    """One harness process; its JSON line, or None with the reason logged."""
    command, environment = harness_command(exe, args, run_dir, counted)
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                              env=environment)
    except subprocess.TimeoutExpired:
        log("timed out: " + " ".join(command))
        failures.append(command)
        return None
    return harness_figures(command, done.returncode, done.stdout, done.stderr)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None



def frames_for(exes, run_dir, args, quick):
    """Frames for about RUN_SECONDS of the native path at this row, the same for every path."""
    if quick:
        return 3
    probe = run_harness(exes["native"], args + ["--warmup=10", "--frames=60"], run_dir)
    fps = probe["fps"] if probe else 200.0
    return max(100, min(5000, int(round(fps * RUN_SECONDS))))


def figure(result, key):
    return result.get(key) if result else None



def run_order(run, programs):
    """The paths of one run in the order they start (and their windows' places). Every other
    run goes the other way round, so each path runs first as often as last: on this machine
    a process run after another is faster by 2 to 3 %, on average (native against native
    alternated shows it), and a fixed order would put that into the ratio."""
    order = ["emulated", "native"] + (["ported"] if programs else [])
    return order if run % 2 == 0 else order[::-1]


def measure_frames(exes, run_dir, runs, quick, programs=None, tune_heap=False):
    """Each row: emulated, native and (with programs) native with the port's programs, the
    three taking turns within each run (turns.run_in_turns), so that they see the same load."""
    rows = []
    for width, height in SIZES:
        for lights in LIGHTS:
            args = ["--size=%dx%d" % (width, height), "--lights=%d" % lights]
            args += ["--warmup=%d" % (1 if quick else 30),
                     "--frames=%d" % frames_for(exes, run_dir, args, quick)]
            if tune_heap:
                args.append("--tune-heap")
            pairs = []
            cpu = []
            frame_ms = []
            ported = []
            counts = {key: ([], []) for key in ("process_cpu_ms_per_frame",
                                                "xserver_cpu_ms_per_frame",
                                                "x_requests_per_frame",
                                                "x_round_trips_per_frame")}
            renderer = (None, None)
            # The row the target is set for gets more pairs.
            row_runs = runs
            if (width, height) == TARGET_SIZE and lights == TARGET_LIGHTS and not quick:
                row_runs = 2 * runs
            first = ([], [])  # the ratios of the runs where emulated was started first (leftmost window), and last
            frames = int(args[-1].split("=")[1])
            bursts = max(1, frames // FRAMES_PER_BURST)
            for run in range(row_runs):
                processes = {}
                for path in run_order(run, programs):
                    if path == "ported":
                        command = harness_command(exes["native"], args + [
                            "--vertex-program=" + programs[0],
                            "--fragment-program=" + programs[1]], run_dir, False)
                    elif exes[path]:
                        command = harness_command(exes[path], args, run_dir, True)
                    else:
                        continue
                    processes[path] = turns.Process(*command, window_step=width)
                result = turns.run_in_turns(processes, bursts, harness_figures)
                emulated, native = result.get("emulated"), result.get("native")
                other = result.get("ported")
                if other and native:
                    ported.append(other["fps"] / native["fps"])
                if emulated and native:
                    first[run % 2].append(emulated["fps"] / native["fps"])
                for key, (e, n) in counts.items():
                    e.append(figure(emulated, key))
                    n.append(figure(native, key))
                pairs.append((emulated and emulated["fps"], native and native["fps"]))
                cpu.append((emulated and emulated["thread_cpu_ms_per_frame"],
                            native and native["thread_cpu_ms_per_frame"]))
                frame_ms.append((emulated and emulated["median_frame_ms"],
                                 native and native["median_frame_ms"]))
                if native:
                    renderer = (native["renderer"], native["version"])
            ratios = [e / n for e, n in pairs if e and n]
            # The same from each run's median frame: less moved by bursts of other work.
            median_ratios = [n / e for e, n in frame_ms if e and n]
            row = {
                "width": width, "height": height, "lights": lights,
                "emulated_fps": [e for e, _ in pairs],
                "native_fps": [n for _, n in pairs],
                "ratios": ratios,
                "emulated_fps_median": median(e for e, _ in pairs),
                "native_fps_median": median(n for _, n in pairs),
                "ratio_median": median(ratios),
                "median_frame_ratios": median_ratios,
                "median_frame_ratio_median": median(median_ratios),
                "ratio_median_emulated_first": median(first[0]),
                "ratio_median_emulated_last": median(first[1]),
                "frames": frames, "bursts": bursts,
                "runs": row_runs,
                "emulated_thread_cpu_ms": median(e for e, _ in cpu),
                "native_thread_cpu_ms": median(n for _, n in cpu),
                "port_program_ratios": ported,
                "port_program_ratio_median": median(ported),
                "renderer": renderer[0], "version": renderer[1],
            }
            for key, (e, n) in counts.items():
                row["emulated_" + key] = median(e)
                row["native_" + key] = median(n)
            log("%4d x %-4d %d light(s): emulated %s, native %s, ratio %s, port's programs %s" % (
                width, height, lights, fmt(row["emulated_fps_median"], 1),
                fmt(row["native_fps_median"], 1), fmt(row["ratio_median"], 3),
                fmt(row["port_program_ratio_median"], 3)))
            rows.append(row)
    return rows


def measure_startup(exes, run_dir, runs):
    """Start-up probes of the paths alternated as the frame runs are (see run_order)."""
    probes = {path: [] for path, exe in exes.items() if exe}
    for run in range(runs):
        for path in run_order(run, None):
            if path in probes:
                # A connection made right after another process has closed its own waits
                # 25 to 55 ms for the server's answer; a pause keeps that out of the probe.
                time.sleep(STARTUP_PAUSE_SECONDS)
                probes[path].append(run_harness(exes[path], ["--startup"], run_dir))
    result = {}
    for path, found in probes.items():
        done = [p for p in found if p]
        if not done:
            continue
        result[path] = {key: median(p[key] for p in done)
                        for key in ("startup_ms", "to_main_ms", "init_ms", "first_frame_ms")}
        result[path]["runs"] = [p["startup_ms"] for p in done]
    return result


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


def measure_allocations(exes, run_dir, quick):
    result = {}
    for path, exe in exes.items():
        if not exe:
            continue
        figures = run_harness(exe, ["--count-allocs", "--warmup=%d" % (1 if quick else 10),
                                    "--frames=%d" % (2 if quick else 50)], run_dir)
        if figures:
            if "own_allocation_sites" in figures:
                figures["own_allocation_sites"] = resolve_sites(figures["own_allocation_sites"])
            result[path] = figures
    return result


# strace -f now and then never returns on some drivers (zink over lavapipe, 2 runs in 5): a
# traced run is given this long, then killed and its step reported as skipped, and so is every
# traced run after it (on such a driver they would each wait out the bound).
STRACE_TIMEOUT_SECONDS = {True: 60, False: 900}
skipped = []


def run_bounded(command, timeout, step):
    """(returncode, stderr) of a command run in a session of its own, or None when it did not
    end in time: then the whole session is killed (the tracer and every process it traced)
    and the step is recorded as skipped."""
    if skipped:
        reason = "%s: not run, a traced run before it did not end" % step
        log("skipped: " + reason)
        skipped.append(reason)
        return None
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True, start_new_session=True)
    try:
        _, stderr = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.communicate()
        reason = "%s: did not end within %d s, killed" % (step, timeout)
        log("skipped: " + reason)
        skipped.append(reason)
        return None
    return process.returncode, stderr


def count_brk(exe, run_dir, extra, frames, quick):
    """brk calls per frame, from strace's summary of two runs that differ only in frames."""
    if not shutil.which("strace"):
        return None
    counts = []
    for n in (1, 1 + frames):
        with tempfile.NamedTemporaryFile("r", suffix=".strace") as out:
            command = ["strace", "-f", "-c", "-e", "trace=brk", "-o", out.name, exe,
                       "--run-dir=" + run_dir, "--warmup=1", "--frames=%d" % n] + extra
            done = run_bounded(command, STRACE_TIMEOUT_SECONDS[quick],
                               "brk count of %s%s" % (os.path.basename(exe), "".join(
                                   " " + e for e in extra)))
            if done is None:
                return None
            if done[0] != 0:
                log("strace run failed: %s\n%s" % (" ".join(command), done[1][-1000:]))
                return None
            match = re.search(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?brk\s*$",
                              out.read(), re.M)
            counts.append(int(match.group(1)) if match else 0)
    return (counts[1] - counts[0]) / frames


def strace_counts(command, quick, step):
    """Calls by name from strace's summary of one run with every thread followed."""
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as out:
        done = run_bounded(["strace", "-f", "-c", "-o", out.name] + command,
                           STRACE_TIMEOUT_SECONDS[quick], step)
        if done is None:
            return None
        if done[0] != 0:
            log("strace run failed: %s\n%s" % (" ".join(command), done[1][-1000:]))
            return None
        counts = {}
        for line in out.read().splitlines():
            match = re.match(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$", line)
            if match and match.group(2) != "total":
                counts[match.group(2)] = int(match.group(1))
        return counts


def measure_syscalls(exes, run_dir, quick):
    """System calls per frame of each path, all threads, from outside the process: two runs
    that differ only in their number of frames."""
    if not shutil.which("strace"):
        return []
    frames = 3 if quick else 200
    rows = []
    for width, height, lights in SYSCALL_ROWS:
        row = {"width": width, "height": height, "lights": lights, "paths": {}}
        for path, exe in exes.items():
            if not exe:
                continue
            base = [exe, "--run-dir=" + run_dir, "--size=%dx%d" % (width, height),
                    "--lights=%d" % lights, "--warmup=1"]
            step = "system calls of the %s path, %d x %d, %d light(s)" % (path, width, height,
                                                                          lights)
            short = strace_counts(base + ["--frames=1"], quick, step)
            long = strace_counts(base + ["--frames=%d" % (1 + frames)], quick, step) \
                if short is not None else None
            if short is None or long is None:
                continue
            per_frame = {name: (long.get(name, 0) - short.get(name, 0)) / frames
                         for name in set(short) | set(long)}
            row["paths"][path] = {name: value for name, value in per_frame.items()
                                  if abs(value) >= 0.005}
        rows.append(row)
    return rows


# Where host GL calls are counted, and over which frames of the trace.
HOST_CALL_ROW = (640, 480, 4)
HOST_CALL_FRAMES = range(8, 14)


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


def measure_host_calls(exes, run_dir, programs, quick):
    """Host GL calls per frame of the emulated path, the native path, and the native path with
    the port's programs (apitrace; skipped where it is not installed)."""
    if quick or not shutil.which("apitrace"):
        return {}
    width, height, lights = HOST_CALL_ROW
    base = ["--run-dir=" + run_dir, "--size=%dx%d" % (width, height), "--lights=%d" % lights,
            "--warmup=1", "--frames=%d" % (HOST_CALL_FRAMES[-1] + 2)]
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
    return result


def measure_heap(exes, run_dir, runs, quick):
    """Whether glibc trims and regrows the heap each frame, and what tuning it is worth."""
    frames = 3 if quick else 200
    result = {}
    for path, exe in exes.items():
        if not exe:
            continue
        entry = {"brk_per_frame": count_brk(exe, run_dir, [], frames, quick),
                 "brk_per_frame_tuned": count_brk(exe, run_dir, ["--tune-heap"], frames, quick)}
        base = ["--warmup=%d" % (1 if quick else 30), "--frames=%d" % frames]
        plain, tuned = [], []
        for _ in range(runs):
            a = run_harness(exe, base, run_dir)
            b = run_harness(exe, base + ["--tune-heap"], run_dir)
            plain.append(a and a["fps"])
            tuned.append(b and b["fps"])
        entry["fps_median"] = median(plain)
        entry["fps_tuned_median"] = median(tuned)
        result[path] = entry
    return result


def callgrind_self_costs(path):
    """Instructions by object and by function (self cost) from a callgrind output file."""
    names = {"ob": {}, "fn": {}}
    by_object, by_function = {}, {}
    current = {"ob": "?", "fn": "?"}
    skip_next = False
    with open(path, errors="replace") as data:
        for line in data:
            key, _, rest = line.partition("=")
            if key in ("ob", "fn", "cob", "cfn", "cfi", "cfl", "fl", "fi", "fe"):
                match = re.match(r"\((\d+)\)\s*(.*)", rest.strip())
                kind = key[1:] if key.startswith("c") else key
                if match:
                    ident, name = match.groups()
                    if name:
                        names.setdefault(kind, {})[ident] = name
                    name = names.setdefault(kind, {}).get(ident, ident)
                else:
                    name = rest.strip()
                if key in ("ob", "fn"):
                    current[key] = name
                continue
            if key == "calls":
                skip_next = True  # the next cost line is the callee's inclusive cost
                continue
            if line[:1].isdigit() or line[:1] in "+-*":
                if skip_next:
                    skip_next = False
                    continue
                fields = line.split()
                if len(fields) < 2:
                    continue
                cost = int(fields[1])
                by_object[current["ob"]] = by_object.get(current["ob"], 0) + cost
                fn = (current["ob"], current["fn"])
                by_function[fn] = by_function.get(fn, 0) + cost
    return by_object, by_function


def callgrind_count(exe, run_dir, frames, extra):
    """Instructions per frame of one run under callgrind, with all rendering on the frame thread."""
    environment = dict(os.environ, LP_NUM_THREADS="0")
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        command = ["valgrind", "--tool=callgrind", "--collect-atstart=no",
                   "--toggle-collect=*TimedFrames*", "--callgrind-out-file=" + out, exe,
                   "--run-dir=" + run_dir, "--warmup=3", "--frames=%d" % frames] + extra
        done = subprocess.run(command, capture_output=True, text=True, env=environment,
                              timeout=1800)
        if done.returncode != 0 or not os.path.exists(out):
            log("callgrind run failed: %s\n%s" % (" ".join(command), done.stderr[-1000:]))
            failures.append(command)
            return None
        by_object, by_function = callgrind_self_costs(out)
    own = os.path.basename(exe)
    objects = {}
    for name, cost in by_object.items():
        base = os.path.basename(name)
        label = "ours" if base == own else ("jit" if base in ("???", "?") else base)
        objects[label] = objects.get(label, 0) + cost / frames
    top = sorted(((cost / frames, fn) for (ob, fn), cost in by_function.items()
                  if os.path.basename(ob) == own), reverse=True)[:8]
    return {"per_frame": sum(by_object.values()) / frames, "by_object": objects,
            "our_functions": [{"function": fn, "per_frame": c} for c, fn in top]}


def dump_port_programs(exe, run_dir, directory):
    """The host programs the port makes for the program's frame: (vertex file, fragment file)."""
    figures = run_harness(exe, ["--warmup=1", "--frames=2", "--dump-programs=" + directory],
                          run_dir)
    if not figures:
        return None
    def last(prefix):
        numbered = [(int(re.search(r"(\d+)", f).group(1)), f) for f in os.listdir(directory)
                    if f.startswith(prefix)]
        return os.path.join(directory, max(numbered)[1]) if numbered else None
    vertex, fragment = last("vertex_"), last("fragment_")
    return (vertex, fragment) if vertex and fragment else None


def measure_instructions(exes, run_dir, frames):
    """Instructions per frame under callgrind: a count the machine's load cannot move, split
    into ours (this executable) and the host's libraries. The native path is counted twice:
    with its hand-written programs, and with the programs the port generated for the
    emulated frame, which tells the port's own cost from the cost of its programs."""
    if not shutil.which("valgrind"):
        return {}
    result = {}
    for path, exe in exes.items():
        if exe:
            counted = callgrind_count(exe, run_dir, frames, [])
            if counted:
                result[path] = counted
    if exes["emulated"] and exes["native"]:
        with tempfile.TemporaryDirectory() as scratch:
            programs = dump_port_programs(exes["emulated"], run_dir, scratch)
            if programs:
                counted = callgrind_count(exes["native"], run_dir, frames,
                                          ["--vertex-program=" + programs[0],
                                           "--fragment-program=" + programs[1]])
                if counted:
                    with open(programs[1]) as text:
                        counted["fragment_program_instructions"] = sum(
                            1 for line in text if re.match(r"\s*[A-Z_]+ ", line) and
                            not re.match(r"\s*(PARAM|TEMP|ATTRIB|OUTPUT|OPTION) ", line))
                    result["native with the port's programs"] = counted
    return result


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


def run_micro_benchmarks(executables, run_dir, min_time):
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
        for b in report.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration":
                continue
            if b.get("error_occurred"):
                results.append({"executable": os.path.basename(exe), "name": b["name"],
                                "skipped": b.get("error_message", "error")})
                continue
            results.append({
                "executable": os.path.basename(exe), "name": b["name"],
                "real_time": b["real_time"], "cpu_time": b["cpu_time"],
                "time_unit": b.get("time_unit", "ns"), "iterations": b["iterations"],
            })
    return results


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


def fmt_time(value, unit):
    """A Google Benchmark time in the unit that reads best."""
    ns = value * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}.get(unit, 1)
    for name, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= 10 * scale:
            return "%.1f %s" % (ns / scale, name)
    return "%.1f ns" % ns


def fmt(value, digits):
    return "n/a" if value is None else "%.*f" % (digits, value)


def mark(ok):
    return "" if ok is None else (" (target met)" if ok else " (target missed)")


def print_host_calls(calls, out):
    if not calls:
        return
    paths = list(calls)
    names = sorted(set().union(*calls.values()))
    differ = [n for n in names if len({round(calls[p].get(n, 0), 2) for p in paths}) > 1]
    out.write("\nHost GL calls per frame (apitrace, %d x %d, %d lights), %s: %s; the calls whose "
              "counts differ: %s\n" % (
                  HOST_CALL_ROW + (" / ".join(paths),
                                   " / ".join(fmt(sum(calls[p].values()), 1) for p in paths),
                                   "; ".join("%s %s" % (n, " / ".join(
                                       fmt(calls[p].get(n, 0), 1) for p in paths))
                                             for n in differ) or "none")))


def print_table(results, out):
    m = results["machine"]
    out.write("Machine: %s, %s cores, %s, %s, LP_NUM_THREADS %s, load average %s\n" % (
        m.get("cpu", "?"), m.get("cores", "?"), m.get("gl_renderer", "?"), m.get("gl_version", "?"),
        m.get("lp_num_threads", "?"), m.get("load", "?")))
    out.write("Each row: runs of three processes at once (emulated, native, native with the "
              "port's programs) taking turns, %d timed frames each per turn, the order rotated "
              "every turn, the start order reversed every other run; about %.1f s of frames per process; "
              "figures the median over the runs, the ratio taken per run; %s\n\n" % (
                  FRAMES_PER_BURST, RUN_SECONDS, results["date"]))

    out.write("| window | lights | runs | emulated fps | native fps | emulated / native "
              "(median) | ratio range | same from median frames | native, port's programs / "
              "own (median) | CPU ms per frame, all threads, e / n | of which the frame thread "
              "| X server CPU ms per frame, e / n | X requests per frame, e / n "
              "| X round trips per frame, e / n |\n"
              "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n")
    for row in results["frames"]:
        ratios = row["ratios"]
        spread = "%.3f to %.3f" % (min(ratios), max(ratios)) if ratios else "n/a"
        goal = target_for(row["width"], row["height"], row["lights"])
        target = mark(None if row["ratio_median"] is None else row["ratio_median"] >= goal)
        large = row["lights"] == TARGET_LIGHTS and row["width"] >= TARGET_SIZE[0]
        port_goal = TARGET_PORT_PROGRAMS_LARGE if large else TARGET_PORT_PROGRAMS
        ported = row.get("port_program_ratio_median")
        pair = lambda key, digits: "%s / %s" % (fmt(row.get("emulated_" + key), digits),
                                                 fmt(row.get("native_" + key), digits))
        out.write("| %d x %d | %d | %d | %s | %s | %s%s | %s | %s | %s%s | %s | %s / %s | %s "
                  "| %s | %s |\n" % (
            row["width"], row["height"], row["lights"], row["runs"],
            fmt(row["emulated_fps_median"], 1), fmt(row["native_fps_median"], 1),
            fmt(row["ratio_median"], 3), target, spread,
            fmt(row["median_frame_ratio_median"], 3), fmt(ported, 3),
            mark(None if ported is None else ported >= port_goal),
            pair("process_cpu_ms_per_frame", 2), fmt(row["emulated_thread_cpu_ms"], 2),
            fmt(row["native_thread_cpu_ms"], 2), pair("xserver_cpu_ms_per_frame", 3),
            pair("x_requests_per_frame", 2), pair("x_round_trips_per_frame", 2)))

    out.write("\nFrames per run, and emulated / native with emulated started first (leftmost window) / last: %s\n" % (
        "; ".join("%d x %d, %d: %s frames, %s / %s" % (
            row["width"], row["height"], row["lights"], row.get("frames", "?"),
            fmt(row.get("ratio_median_emulated_first"), 3),
            fmt(row.get("ratio_median_emulated_last"), 3)) for row in results["frames"])))

    if "wine" in results:
        wine_rows.print_wine_rows(results["wine"], out)
        wine_rows.print_wine_startup(results.get("wine_startup") or {}, out)

    for row in results.get("syscalls", []):
        paths = row["paths"]
        if not paths:
            continue
        names = sorted(set().union(*paths.values()),
                       key=lambda n: -max(p.get(n, 0) for p in paths.values()))
        out.write("\nSystem calls per frame, every thread (strace -f -c), %d x %d, %d light(s): "
                  % (row["width"], row["height"], row["lights"]))
        out.write("; ".join("%s %s" % (n, " / ".join(fmt(paths[p].get(n, 0), 2)
                                                      for p in ("emulated", "native")
                                                      if p in paths)) for n in names))
        totals = {p: sum(v for n, v in c.items() if n != "futex") for p, c in paths.items()}
        out.write(" (emulated / native; without futex: %s)\n" % " / ".join(
            fmt(totals[p], 2) for p in ("emulated", "native") if p in totals))

    print_host_calls(results.get("host_calls") or {}, out)

    out.write("\n| start to first presented frame | total ms | exec + static init ms "
              "| start-up ms | first frame ms |\n|---|---|---|---|---|\n")
    startup = results["startup"]
    native_ms = startup.get("native", {}).get("startup_ms")
    for path, s in startup.items():
        target = ""
        if path == "emulated":
            ok = s["startup_ms"] < TARGET_STARTUP_MS
            if native_ms is not None:
                ok = ok and s["startup_ms"] - native_ms <= TARGET_STARTUP_BEHIND_MS
            target = mark(ok)
        out.write("| %s | %s%s | %s | %s | %s |\n" % (
            path, fmt(s["startup_ms"], 1), target, fmt(s["to_main_ms"], 1), fmt(s["init_ms"], 1),
            fmt(s["first_frame_ms"], 1)))

    out.write("\n| heap allocations per frame after the first (640 x 480, 4 lights) "
              "| program + port + harness | host libraries |\n|---|---|---|\n")
    for path, a in results["allocations"].items():
        out.write("| %s | %s%s | %s |\n" % (
            path, fmt(a["allocs_ours_per_frame"], 2),
            mark(a["allocs_ours"] == 0) if path == "emulated" else "",
            fmt(a["allocs_host_per_frame"], 1)))
    instructions = results.get("instructions") or {}
    if instructions:
        out.write("\n| instructions per frame, callgrind, rendering on the frame thread "
                  "(640 x 480, 4 lights) | total | program + port | shader code (JIT) "
                  "| driver | other |\n|---|---|---|---|---|---|\n")
        for path, i in instructions.items():
            objects = dict(i["by_object"])
            ours = objects.pop("ours", 0)
            jit = objects.pop("jit", 0)
            driver = sum(v for k, v in objects.items() if "_dri" in k)
            other = sum(v for k, v in objects.items() if "_dri" not in k)
            out.write("| %s | %.2f M | %.1f k | %.2f M | %.2f M | %.2f M |\n" % (
                path, i["per_frame"] / 1e6, ours / 1e3, jit / 1e6, driver / 1e6, other / 1e6))
        if "emulated" in instructions:
            for path in ("native", "native with the port's programs"):
                if path in instructions:
                    out.write("\n%s / emulated instructions per frame: %.4f" % (
                        path, instructions[path]["per_frame"] /
                        instructions["emulated"]["per_frame"]))
            out.write("\n")
        ported = instructions.get("native with the port's programs", {})
        if "fragment_program_instructions" in ported:
            out.write("The port's combiner fragment program: %d instructions.\n" %
                      ported["fragment_program_instructions"])
        functions = instructions.get("emulated", {}).get("our_functions", [])
        if functions:
            out.write("\nOur most expensive functions per frame (emulated): %s\n" % ", ".join(
                "%s %.1f k" % (f["function"], f["per_frame"] / 1e3) for f in functions[:5]))

    sites = {}
    for path, a in results["allocations"].items():
        for site in a.get("own_allocation_sites", []):
            sites[(path, site)] = sites.get((path, site), 0) + 1
    if sites:
        out.write("\nWhere our code allocates during frames:\n")
        for (path, site), count in sites.items():
            out.write("- %s: %s%s\n" % (path, site, " (%d call sites)" % count if count > 1
                                         else ""))

    out.write("\n| heap growth and trimming (640 x 480, 4 lights) | brk calls per frame "
              "| with --tune-heap | fps | fps with --tune-heap |\n|---|---|---|---|---|\n")
    for path, h in results["heap"].items():
        out.write("| %s | %s | %s | %s | %s |\n" % (
            path, fmt(h["brk_per_frame"], 2), fmt(h["brk_per_frame_tuned"], 2),
            fmt(h["fps_median"], 1), fmt(h["fps_tuned_median"], 1)))

    if results["micro"]:
        out.write("\n| micro-benchmark | time | CPU time | iterations |\n|---|---|---|---|\n")
        for b in results["micro"]:
            if "skipped" in b:
                out.write("| %s/%s | skipped: %s | | |\n" % (b["executable"], b["name"],
                                                           b["skipped"]))
                continue
            target = ""
            if SYNC_BENCHMARK.search(b["name"]):
                ns = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}.get(
                    b["time_unit"], 1)
                target = mark(ns < TARGET_SYNC_NS)
            out.write("| %s/%s | %s%s | %s | %d |\n" % (
                b["executable"], b["name"], fmt_time(b["real_time"], b["time_unit"]), target,
                fmt_time(b["cpu_time"], b["time_unit"]), b["iterations"]))
    else:
        out.write("\nNo micro-benchmarks were found under the build's bench/.\n")
    for reason in results.get("skipped", []):
        out.write("\nSkipped: %s\n" % reason)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--run-dir", required=True)
    parser.add_argument("--json", required=True)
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
    frame_dir = os.path.join(options.build_dir, "bench", "frame")
    exes = {"emulated": os.path.join(frame_dir, "lumivane_bench_emulated"),
            "native": os.path.join(frame_dir, "lumivane_bench_native")}
    for path in list(exes):
        if not os.access(exes[path], os.X_OK):
            log("the %s harness is not built (%s)" % (path, exes[path]))
            exes[path] = None
    if not exes["native"]:
        return 1
    # A scratch copy of the run directory: the harness writes the program's log where it
    # runs, and the build's own run directory belongs to the program and its tests.
    source_dir = os.path.abspath(options.run_dir)
    scratch = tempfile.TemporaryDirectory(prefix="lumivane-bench-")
    run_dir = scratch.name
    missing = []
    for name in RUN_FILES:
        if os.path.exists(os.path.join(source_dir, name)):
            shutil.copy(os.path.join(source_dir, name), run_dir)
        else:
            missing.append(name)
    if missing:
        log("warning: %s missing from %s" % (", ".join(missing), source_dir))

    global XSERVER_PID, COUNTER_PATH
    XSERVER_PID = xserver_pid()
    counter = os.path.join(frame_dir, COUNTER)
    COUNTER_PATH = os.path.abspath(counter) if os.path.exists(counter) else None
    if not XSERVER_PID:
        log("warning: the X server's process was not found; its CPU time is not measured")
    results = {"machine": machine(), "runs": runs,
               "date": datetime.datetime.now().strftime("%Y-%m-%d %H:%M")}
    programs_dir = tempfile.TemporaryDirectory(prefix="lumivane-programs-")
    programs = None
    if exes["emulated"]:
        programs = dump_port_programs(exes["emulated"], run_dir, programs_dir.name)
    log("== frames")
    width = screen_width()
    if width is not None and width < 3 * SIZES[-1][0]:
        log("warning: the screen is %d pixels wide; the runs' windows will overlap at %d x %d "
            "(scripts/bench starts a screen wide enough)" % (width, SIZES[-1][0], SIZES[-1][1]))
    load_before = os.getloadavg()[0]
    results["frames"] = measure_frames(exes, run_dir, runs, options.quick, programs)
    results["machine"]["load"] = "%.1f to %.1f" % (load_before, os.getloadavg()[0])
    if options.windows_dir and exes["emulated"]:
        log("== the Windows builds under Wine, emulated against native")
        results["wine"], results["wine_startup"] = wine_rows.measure_wine(
            exes["emulated"], options.windows_dir, source_dir, max(runs, wine_rows.MIN_RUNS),
            options.quick, startup_runs=runs)
        failures.extend(wine_rows.failures)
    log("== system calls per frame (strace)")
    results["syscalls"] = measure_syscalls(exes, run_dir, options.quick)
    for row in results["frames"]:
        if row.get("renderer"):
            results["machine"]["gl_renderer"] = row["renderer"]
            results["machine"]["gl_version"] = row["version"]
    log("== host GL calls per frame (apitrace)")
    results["host_calls"] = measure_host_calls(exes, run_dir, programs, options.quick)
    log("== start-up")
    results["startup"] = measure_startup(exes, run_dir, runs)
    log("== heap allocations")
    results["allocations"] = measure_allocations(exes, run_dir, options.quick)
    log("== heap trimming")
    results["heap"] = measure_heap(exes, run_dir, min(runs, 5), options.quick)
    if not options.quick and not options.no_callgrind:
        log("== instructions per frame (callgrind; a few minutes)")
        results["instructions"] = measure_instructions(exes, run_dir, 10)
    log("== micro-benchmarks")
    micro = find_micro_benchmarks(os.path.abspath(options.build_dir))
    results["micro"] = run_micro_benchmarks(micro, run_dir,
                                            "0" if options.quick else options.min_time)

    results["skipped"] = skipped
    os.makedirs(os.path.dirname(os.path.abspath(options.json)), exist_ok=True)
    with open(options.json, "w") as out:
        json.dump(results, out, indent=2)
    print_table(results, sys.stdout)
    if failures:
        log("%d run(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
