#!/usr/bin/env python3
"""The frame bench's rows for Windows: both harnesses built with MinGW, run under Wine side by
side, the program's frame with the port's opengl32.dll beside it (emulated) against the same
scene drawn by hand on Wine's own opengl32 (native), with the Linux build's emulated frame
beside them.

Each run of a row starts every harness at once, and they take turns, a few frames each, the
order rotating (turns.py), as the Linux rows do; the figures are medians over the runs, the
ratios taken per run. The frame thread's CPU time is read from outside (Linux's schedstat of
the process's first thread, which under Wine is the program's), since Wine counts it in
10 ms ticks.

  scripts/with-xvfb python3 bench/frame/wine_rows.py --linux-exe build-release/bench/frame/\
lumivane_bench_emulated --windows-dir build-win-i686 [--windows-dir build-win-x86_64] \
--run-dir build-release/run [--runs 15] [--startup-runs 16] [--row WxHxLIGHTS] [--prefix DIR]

Two builds of one architecture (--windows-dir a --windows-dir b, both x86_64) run side by
side as any two builds do, each labelled by its directory: one DLL build against another.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import report
import turns
from harnesses import (Measured, copy_run_files, figures_reader, fmt, frames_for,
                       harness_figures, log, median)
from rows import (FRAMES_PER_BURST, LIGHTS, SIZES, STARTUP_PAUSE_SECONDS, WINE_FRAMES_MOST,
                  WINE_MIN_RUNS, at_target, target_for)
from startup import summarize

EXE = "lumivane_bench_emulated.exe"
NATIVE_EXE = "lumivane_bench_native.exe"
# Where the MinGW build puts the harnesses and the DLL.
EXE_IN_BUILD = os.path.join("bench", "frame", EXE)
NATIVE_EXE_IN_BUILD = os.path.join("bench", "frame", NATIVE_EXE)
DLL_IN_BUILD = os.path.join("run", "opengl32.dll")
# The DLL beside the program before Wine's own; no debugger dialog on a crash. Without the
# first, Wine's opengl32 is loaded, which lacks the NV extensions, and the harness's start-up
# fails: a run that succeeds ran on ours.
RUN_OVERRIDES = "opengl32=n,b;winedbg.exe=d"
# The native harness on Wine's own, whatever lies beside it.
NATIVE_OVERRIDES = "opengl32=b;winedbg.exe=d"
# No Mono or Gecko installer dialogs while the prefix is made.
BOOT_OVERRIDES = "mscoree,mshtml="
# The frame-thread CPU time read from outside (turns.Process's linux_pid_cpu).
FRAME_THREAD_CPU = "linux_thread_cpu_ms_per_frame"


def pe_arch(path):
    """i686 or x86_64, from the executable's PE header; None when it is not one."""
    try:
        with open(path, "rb") as image:
            header = image.read(4096)
    except OSError:
        return None
    if header[:2] != b"MZ" or len(header) < 64:
        return None
    pe = int.from_bytes(header[60:64], "little")
    if header[pe:pe + 4] != b"PE\0\0":
        return None
    machine = int.from_bytes(header[pe + 4:pe + 6], "little")
    return {0x14C: "i686", 0x8664: "x86_64"}.get(machine)


def wine_environment(prefix, overrides):
    return dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES=overrides)


def prepare_prefix(prefix):
    """Makes (or updates) the Wine prefix once, before anything is timed, and keeps its
    wineserver running until stop_wine, so that no run pays for its start."""
    environment = wine_environment(prefix, BOOT_OVERRIDES)
    steps = (["wineboot", "-i"], 300), (["wineserver", "-w"], 120), (["wineserver", "-p"], 60)
    for command, timeout in steps:
        done = run_to_files(command, None, environment, timeout)
        if done is None or done.returncode != 0:
            log("the Wine prefix %s could not be made: %s%s" % (
                prefix, " ".join(command), "" if done is None else " failed (%d)\n%s" % (
                    done.returncode, done.stderr[-2000:])))
            return False
    return True


def stop_wine(prefix):
    """Ends the prefix's wineserver (and with it any Wine process of this prefix)."""
    run_to_files(["wineserver", "-k"], None, wine_environment(prefix, RUN_OVERRIDES), 60)


def stage(run_dir, into, files):
    """A Windows harness (with the port's DLL, for the emulated one) and the run files in one
    folder, as the package has them. The harnesses and the DLL link the MinGW runtime
    statically, so no other DLL is needed."""
    os.makedirs(into, exist_ok=True)
    for source in files:
        shutil.copy(source, into)
    missing = copy_run_files(run_dir, into)
    if missing:
        log("warning: %s missing from %s" % (", ".join(missing), run_dir))


def run_to_files(command, cwd, env, timeout):
    """A finished process with its output, or None when it did not start or timed out.
    The output goes through files, not pipes: Wine's server and services, started on the
    way, keep the descriptors they inherit open long after the command has ended."""
    with tempfile.TemporaryFile("w+", errors="replace") as out, \
            tempfile.TemporaryFile("w+", errors="replace") as err:
        try:
            done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                  cwd=cwd, env=env, timeout=timeout)
        except (OSError, subprocess.TimeoutExpired) as error:
            log("%s: %s" % (" ".join(command), error))
            return None
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(command, done.returncode, out.read(), err.read())


def run(command, failures, cwd=None, env=None, timeout=600):
    """One harness process; its JSON line, or None with the reason logged."""
    done = run_to_files(command, cwd, env, timeout)
    if done is None:
        failures.append(command)
        return None
    return harness_figures(command, done.returncode, done.stdout, done.stderr, failures)


def wine_version():
    done = run_to_files(["wine", "--version"], None, None, 60)
    return done.stdout.strip() or None if done else None


def per_run(results, a, b, key, combine):
    """combine(a's figure, b's figure) for each run in which both have it."""
    values = []
    for result in results:
        x, y = result.get(a), result.get(b)
        if x and y and x.get(key) is not None and y.get(key) is not None:
            values.append(combine(x[key], y[key]))
    return values


def figures_of(results, name, key):
    return [r[name][key] if r.get(name) and r[name].get(key) is not None else None
            for r in results]


def first_of(results, name, key):
    """The figure of the first run in which `name` ran."""
    return next((r[name].get(key) for r in results if r.get(name)), None)


def loader(arch):
    """Wine's loader for the architecture. For a 64-bit program "wine" starts another process
    through start.exe; its own loader runs the program in the process it starts, whose first
    thread is then the program's."""
    if arch == "x86_64":
        for candidate in ("/usr/lib/wine/wine64", shutil.which("wine64")):
            if candidate and os.access(candidate, os.X_OK):
                return candidate
    return "wine"


def wine_command(arch, native, args):
    return [loader(arch), NATIVE_EXE if native else EXE] + args


def wine_process(arch, directory, native, args, environment, window_step):
    command = wine_command(arch, native, args)
    return turns.Process(command, environment[native], directory, wine=True,
                         window_step=window_step, linux_pid_cpu=True)


def windows_builds(windows_dirs, failures):
    """(label, architecture, absolute directory) of each MinGW build that has both harnesses
    and the DLL. A build is labelled by its architecture, or, where two builds share one (one
    DLL build against another), by its architecture and directory: "x86_64 build-a"."""
    found = []
    for build_dir in windows_dirs:
        exe = os.path.join(build_dir, EXE_IN_BUILD)
        arch = pe_arch(exe)
        if (arch is None or not os.path.exists(os.path.join(build_dir, DLL_IN_BUILD)) or
                not os.path.exists(os.path.join(build_dir, NATIVE_EXE_IN_BUILD))):
            log("no Windows harnesses and opengl32.dll in %s" % build_dir)
            failures.append([exe])
            continue
        directory = os.path.abspath(build_dir)
        if any(directory == d for _, d in found):
            log("%s is given twice: measured once" % build_dir)
            continue
        found.append((arch, directory))
    arches = [arch for arch, _ in found]
    names = [os.path.basename(d) for _, d in found]
    builds = []
    for (arch, directory), name in zip(found, names):
        if arches.count(arch) == 1:
            label = arch
        else:
            # Two of one name (a/build, b/build) are told apart by the whole path.
            label = "%s %s" % (arch, name if names.count(name) == 1 else directory)
        builds.append((label, arch, directory))
    return builds


def build_of_arch(stage_dirs, arch):
    """The label of the only build of the architecture, or None (none, or several)."""
    labels = [label for label, (a, _, _) in stage_dirs.items() if a == arch]
    return labels[0] if len(labels) == 1 else None


def measure_wine(linux_exe, windows_dirs, run_dir, runs, quick=False, prefix=None,
                 startup_runs=0, rows_wanted=None):
    """Rows of the Windows builds under Wine, each emulated (the port's opengl32.dll beside
    it) against native (the same scene by hand on Wine's own opengl32), one per size and
    light count, with the Linux build's emulated frame beside them; and, with startup_runs,
    the start-up of both under Wine. windows_dirs: MinGW build directories (i686, x86_64),
    each with both harnesses and run/opengl32.dll. prefix: a Wine prefix to use (made if
    missing); a scratch one otherwise. rows_wanted: (width, height, lights) of the rows to
    measure (None: every row). Needs DISPLAY. Measured {"wine": rows, "wine_startup":
    start-up}, each build's figures under its label (windows_builds)."""
    failures = []
    nothing = Measured({"wine": [], "wine_startup": {}}, failures)
    if not shutil.which("wine"):
        log("wine is not installed: no Wine rows")
        return nothing
    builds = windows_builds(windows_dirs, failures)
    if not builds:
        return nothing
    scratch = tempfile.TemporaryDirectory(prefix="lumivane-wine-bench-")
    prefix = os.path.abspath(prefix) if prefix else os.path.join(scratch.name, "prefix")
    linux_dir = os.path.join(scratch.name, "linux")
    stage_dirs = {}
    os.makedirs(linux_dir)
    copy_run_files(run_dir, linux_dir)
    for index, (label, arch, build_dir) in enumerate(builds):
        # The native harness has a folder of its own: with the port's DLL beside it, Windows
        # would load that one.
        folder = os.path.join(scratch.name, "%d-%s" % (index, arch))
        stage_dirs[label] = (arch, folder, folder + "-native")
        stage(run_dir, stage_dirs[label][1],
              [os.path.join(build_dir, EXE_IN_BUILD), os.path.join(build_dir, DLL_IN_BUILD)])
        stage(run_dir, stage_dirs[label][2], [os.path.join(build_dir, NATIVE_EXE_IN_BUILD)])
    log("making the Wine prefix %s" % prefix)
    if not prepare_prefix(prefix):
        failures.append(["wineboot", prefix])
        scratch.cleanup()
        return nothing
    environment = {False: wine_environment(prefix, RUN_OVERRIDES),
                   True: wine_environment(prefix, NATIVE_OVERRIDES)}
    version = wine_version()
    rows = []
    startup = {}
    try:
        # One untimed run of each: Wine maps its DLLs and the shader cache fills once.
        for arch, emulated_dir, native_dir in stage_dirs.values():
            for native, directory in ((False, emulated_dir), (True, native_dir)):
                run(wine_command(arch, native, ["--warmup=1", "--frames=1"]), failures,
                    cwd=directory, env=environment[native])
        for width, height in SIZES:
            for lights in LIGHTS:
                if rows_wanted is not None and (width, height, lights) not in rows_wanted:
                    continue
                rows.append(measure_row(linux_exe, linux_dir, stage_dirs, environment, width,
                                        height, lights, runs, quick, version, failures))
        if startup_runs:
            startup = measure_startup(stage_dirs, environment, 1 if quick else startup_runs,
                                      failures)
    finally:
        stop_wine(prefix)
        scratch.cleanup()
    return Measured({"wine": rows, "wine_startup": startup}, failures)


def arch_figures(results, arch, target):
    """One architecture's figures of a row, from the figures of its runs."""
    native = arch + " native"
    ratios = per_run(results, arch, "linux", "fps", lambda w, l: w / l)
    against_native = per_run(results, arch, native, "fps", lambda e, n: e / n)
    entry = {
        "fps": figures_of(results, arch, "fps"),
        "fps_median": median(figures_of(results, arch, "fps")),
        "ratios": ratios,
        "ratio_median": median(ratios),
        "thread_cpu_ms": median(figures_of(results, arch, "thread_cpu_ms_per_frame")),
        "renderer": first_of(results, arch, "renderer"),
        "native_fps": figures_of(results, native, "fps"),
        "native_fps_median": median(figures_of(results, native, "fps")),
        "native_thread_cpu_ms": median(figures_of(results, native, "thread_cpu_ms_per_frame")),
        "emulated_native_ratios": against_native,
        "emulated_native_ratio_median": median(against_native),
        "frame_thread_cpu_ms": median(figures_of(results, arch, FRAME_THREAD_CPU)),
        "native_frame_thread_cpu_ms": median(figures_of(results, native, FRAME_THREAD_CPU)),
        # Every run's, in run order (None where one failed): what an A/B of two builds pairs.
        "frame_thread_cpu_ms_runs": figures_of(results, arch, FRAME_THREAD_CPU),
        "native_frame_thread_cpu_ms_runs": figures_of(results, native, FRAME_THREAD_CPU),
        # The port's DLL on the frame thread: both make the same calls of Wine's GL. A
        # difference of two timings, so below zero where the DLL costs less than their noise.
        "dll_cpu_ms": median(per_run(results, arch, native, FRAME_THREAD_CPU,
                                     lambda e, n: e - n)),
        "process_cpu_ms": median(figures_of(results, arch, "process_cpu_ms_per_frame")),
        "native_process_cpu_ms": median(figures_of(results, native,
                                                   "process_cpu_ms_per_frame")),
        "gl_library": first_of(results, arch, "gl_library"),
        "native_gl_library": first_of(results, native, "gl_library"),
    }
    entry["target_met"] = (None if entry["emulated_native_ratio_median"] is None else
                           entry["emulated_native_ratio_median"] >= target)
    return entry


def measure_row(linux_exe, linux_dir, stage_dirs, environment, width, height, lights, runs,
                quick, version, failures):
    args = ["--size=%dx%d" % (width, height), "--lights=%d" % lights]
    # Frames for about RUN_SECONDS of the Linux frame; the Windows builds under Wine take
    # longer.
    frames = frames_for(linux_exe, linux_dir, args, quick, WINE_FRAMES_MOST, failures)
    args += ["--warmup=%d" % (1 if quick else 30), "--frames=%d" % frames]
    bursts = max(1, frames // FRAMES_PER_BURST)
    row_runs = 1 if quick else (2 * runs if at_target(width, height, lights) else runs)
    load = os.getloadavg()[0]
    # Each window a little wider than the client area: Wine draws the frame around it.
    step = width + 32
    results = []
    for index in range(row_runs):
        order = [("linux", None, None, None)]
        for label, (arch, emulated_dir, native_dir) in stage_dirs.items():
            order += [(label, arch, False, emulated_dir),
                      (label + " native", arch, True, native_dir)]
        if index % 2:  # every other run the other way round, as the Linux rows
            order.reverse()
        processes = {}
        for name, arch, native, directory in order:
            if name == "linux":
                processes[name] = turns.Process([linux_exe, "--run-dir=" + linux_dir] + args,
                                                window_step=step)
            else:
                processes[name] = wine_process(arch, directory, native, args, environment,
                                               step)
        results.append(turns.run_in_turns(processes, bursts, figures_reader(failures)))
    row = {"width": width, "height": height, "lights": lights, "runs": row_runs,
           "frames": frames, "bursts": bursts, "load": load, "load_end": os.getloadavg()[0],
           "wine_version": version,
           "linux_fps": figures_of(results, "linux", "fps"),
           "linux_fps_median": median(figures_of(results, "linux", "fps")),
           "linux_thread_cpu_ms": median(figures_of(results, "linux",
                                                    "thread_cpu_ms_per_frame")),
           "target": target_for(width, height, lights),
           "wine": {label: arch_figures(results, label, target_for(width, height, lights))
                    for label in stage_dirs}}
    i686, x86_64 = build_of_arch(stage_dirs, "i686"), build_of_arch(stage_dirs, "x86_64")
    if i686 and x86_64:
        # What the 32-bit side (Wine's opengl32 and the driver) does more, without the port.
        row["native_i686_extra_cpu_ms"] = median(
            per_run(results, i686 + " native", x86_64 + " native", FRAME_THREAD_CPU,
                    lambda a, b: a - b))
    log("%4d x %-4d %d light(s), load %.1f: Linux %s fps; %s" % (
        width, height, lights, load, fmt(row["linux_fps_median"], 1), "; ".join(
            "Wine %s %s / native %s fps (%s)" % (
                arch, fmt(w["fps_median"], 1), fmt(w["native_fps_median"], 1),
                fmt(w["emulated_native_ratio_median"], 3))
            for arch, w in row["wine"].items())))
    return row


def probe_order(labels, index):
    """(label, path) of one round of start-up probes: every build's both paths, the order
    reversed every other round, as the frame rows start their processes. Every probe of one
    round sees the machine of the same second or two, whichever build and path it is."""
    order = [(label, path) for label in labels for path in ("emulated", "native")]
    return order[::-1] if index % 2 else order


def measure_startup(stage_dirs, environment, runs, failures):
    """Start-up probes of every build's both paths under Wine, each timed from the harness's
    own CreateProcess to its first presented frame, interleaved across builds and paths
    (probe_order) and 0.3 s apart, as the Linux probes are. By build label, then path."""
    probes = {label: {"emulated": [], "native": []} for label in stage_dirs}
    for index in range(runs):
        for label, path in probe_order(list(stage_dirs), index):
            arch, emulated_dir, native_dir = stage_dirs[label]
            native = path == "native"
            time.sleep(STARTUP_PAUSE_SECONDS)
            probes[label][path].append(run(wine_command(arch, native, ["--startup"]), failures,
                                           cwd=native_dir if native else emulated_dir,
                                           env=environment[native]))
    result = {}
    for label, paths in probes.items():
        result[label] = {}
        for path, found in paths.items():
            summary = summarize(found)
            if summary:
                result[label][path] = summary
        log("start-up under Wine, %s: %s" % (label, ", ".join(
            "%s %s ms (main thread CPU %s ms)" % (path, fmt(s["startup_ms"], 1),
                                                 fmt(s.get("main_cpu_ms_mean"), 1))
            for path, s in result[label].items())))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--linux-exe", required=True,
                        help="the Linux build's lumivane_bench_emulated")
    parser.add_argument("--windows-dir", action="append", required=True,
                        help="a MinGW build directory (i686 or x86_64); may be repeated, "
                             "two of one architecture labelled by their directories")
    parser.add_argument("--run-dir", required=True, help="where the pictures are")
    parser.add_argument("--runs", type=int, default=WINE_MIN_RUNS,
                        help="runs per row (the 640 x 480, 4-light row gets 2 N)")
    parser.add_argument("--startup-runs", type=int, default=16,
                        help="start-up probes of each path (0: none)")
    parser.add_argument("--quick", action="store_true",
                        help="a handful of frames and one run of each: proves it runs")
    parser.add_argument("--prefix", help="the Wine prefix (default: a scratch one)")
    parser.add_argument("--row", action="append", metavar="WxHxLIGHTS",
                        help="measure only this row (e.g. 640x480x4); may be repeated")
    parser.add_argument("--json", help="the rows and the start-up, as JSON, into this file")
    options = parser.parse_args()
    wanted = None
    if options.row:
        try:
            wanted = {tuple(int(n) for n in row.split("x")) for row in options.row}
        except ValueError:
            parser.error("a row is WIDTHxHEIGHTxLIGHTS, e.g. 640x480x4")
    measured = measure_wine(options.linux_exe, options.windows_dir, options.run_dir,
                            options.runs, options.quick, options.prefix,
                            options.startup_runs, wanted)
    if options.json:
        with open(options.json, "w") as out:
            json.dump(measured.data, out, indent=2)
    report.print_wine_rows(measured.data["wine"], sys.stdout)
    report.print_wine_startup(measured.data["wine_startup"], sys.stdout)
    if measured.failures:
        log("%d run(s) failed" % len(measured.failures))
        return 1
    return 0 if measured.data["wine"] else 1


if __name__ == "__main__":
    sys.exit(main())
