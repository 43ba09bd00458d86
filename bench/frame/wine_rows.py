#!/usr/bin/env python3
"""The program's frame built for Windows, run under Wine with the port's opengl32.dll beside
it, against the Linux build of the same frame (informative rows of the frame bench).

Each row alternates one Linux run with one Wine run of every Windows build given, so that
they see the same load; the figures are medians over the runs, the ratio taken per pair.

  scripts/with-xvfb python3 bench/frame/wine_rows.py --linux-exe build-release/bench/frame/\
lumivane_bench_emulated --windows-dir build-win32 [--windows-dir build-win64] \
--run-dir build-release/run [--runs 5] [--prefix DIR]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

# The frame bench's rows and run files (bench_report.py).
SIZES = [(320, 240), (640, 480), (1280, 960)]
LIGHTS = [1, 4]
RUN_FILES = ("atten2d.tga", "atten1d.tga", "normal map.bmp", "light.tga", "vertex program.txt")
EXE = "lumivane_bench_emulated.exe"
# Where the MinGW build puts the harness and the DLL.
EXE_IN_BUILD = os.path.join("bench", "frame", EXE)
DLL_IN_BUILD = os.path.join("run", "opengl32.dll")
# The DLL beside the program before Wine's own; no debugger dialog on a crash. Without the
# first, Wine's opengl32 is loaded, which lacks the NV extensions, and the harness's start-up
# fails: a run that succeeds ran on ours.
RUN_OVERRIDES = "opengl32=n,b;winedbg.exe=d"
# No Mono or Gecko installer dialogs while the prefix is made.
BOOT_OVERRIDES = "mscoree,mshtml="
failures = []


def log(message):
    print(message, file=sys.stderr, flush=True)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def frames_for(width, height, quick):
    if quick:
        return 3
    return 100 if width * height > 640 * 480 else 200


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


def stage(build_dir, run_dir, into):
    """The Windows harness, the port's DLL and the run files in one folder, as the package
    has them. The harness and the DLL link the MinGW runtime statically, so no other DLL is
    needed."""
    os.makedirs(into, exist_ok=True)
    for source in (os.path.join(build_dir, EXE_IN_BUILD), os.path.join(build_dir, DLL_IN_BUILD)):
        shutil.copy(source, into)
    missing = []
    for name in RUN_FILES:
        source = os.path.join(run_dir, name)
        if os.path.exists(source):
            shutil.copy(source, into)
        else:
            missing.append(name)
    if missing:
        log("warning: %s missing from %s" % (", ".join(missing), run_dir))


def parse(command, done):
    lines = [line for line in done.stdout.splitlines() if line.startswith("{")]
    if done.returncode != 0 or not lines:
        log("failed (%d): %s\n%s" % (done.returncode, " ".join(command), done.stderr[-2000:]))
        failures.append(command)
        return None
    return json.loads(lines[-1])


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


def run(command, cwd=None, env=None, timeout=600):
    """One harness process; its JSON line, or None with the reason logged."""
    done = run_to_files(command, cwd, env, timeout)
    if done is None:
        failures.append(command)
        return None
    return parse(command, done)


def wine_version():
    done = run_to_files(["wine", "--version"], None, None, 60)
    return done.stdout.strip() or None if done else None


def measure_wine(linux_exe, windows_dirs, run_dir, runs, quick=False, prefix=None):
    """Rows of Linux emulated fps against the Windows harness under Wine, one per size and
    light count. windows_dirs: MinGW build directories (i686, x86_64), each with
    bench/frame/lumivane_bench_emulated.exe and run/opengl32.dll. prefix: a Wine prefix to
    use (made if missing); a scratch one otherwise. Needs DISPLAY."""
    if not shutil.which("wine"):
        log("wine is not installed: no Wine rows")
        return []
    builds = []
    for build_dir in windows_dirs:
        exe = os.path.join(build_dir, EXE_IN_BUILD)
        arch = pe_arch(exe)
        if arch is None or not os.path.exists(os.path.join(build_dir, DLL_IN_BUILD)):
            log("no Windows harness and opengl32.dll in %s" % build_dir)
            failures.append([exe])
            continue
        builds.append((arch, os.path.abspath(build_dir)))
    if not builds:
        return []
    scratch = tempfile.TemporaryDirectory(prefix="lumivane-wine-bench-")
    prefix = os.path.abspath(prefix) if prefix else os.path.join(scratch.name, "prefix")
    linux_dir = os.path.join(scratch.name, "linux")
    stage_dirs = {}
    os.makedirs(linux_dir)
    for name in RUN_FILES:
        if os.path.exists(os.path.join(run_dir, name)):
            shutil.copy(os.path.join(run_dir, name), linux_dir)
    for arch, build_dir in builds:
        stage_dirs[arch] = os.path.join(scratch.name, arch)
        stage(build_dir, run_dir, stage_dirs[arch])
    log("making the Wine prefix %s" % prefix)
    if not prepare_prefix(prefix):
        failures.append(["wineboot", prefix])
        scratch.cleanup()
        return []
    environment = wine_environment(prefix, RUN_OVERRIDES)
    version = wine_version()
    rows = []
    try:
        # One untimed run of each: Wine maps its DLLs and the shader cache fills once.
        for arch in stage_dirs:
            run(["wine", EXE, "--warmup=1", "--frames=1"], cwd=stage_dirs[arch],
                env=environment)
        for width, height in SIZES:
            for lights in LIGHTS:
                args = ["--size=%dx%d" % (width, height), "--lights=%d" % lights,
                        "--warmup=%d" % (1 if quick else 30),
                        "--frames=%d" % frames_for(width, height, quick)]
                load = os.getloadavg()[0]
                linux = []
                wine = {arch: [] for arch in stage_dirs}
                for _ in range(1 if quick else runs):
                    linux.append(run([linux_exe, "--run-dir=" + linux_dir] + args))
                    for arch, directory in stage_dirs.items():
                        wine[arch].append(run(["wine", EXE] + args, cwd=directory,
                                              env=environment))
                row = {"width": width, "height": height, "lights": lights,
                       "runs": len(linux), "load": load, "wine_version": version,
                       "linux_fps": [r and r["fps"] for r in linux],
                       "linux_fps_median": median(r and r["fps"] for r in linux),
                       "linux_thread_cpu_ms": median(r and r["thread_cpu_ms_per_frame"]
                                                     for r in linux),
                       "wine": {}}
                for arch, results in wine.items():
                    ratios = [w["fps"] / l["fps"] for w, l in zip(results, linux) if w and l]
                    row["wine"][arch] = {
                        "fps": [r and r["fps"] for r in results],
                        "fps_median": median(r and r["fps"] for r in results),
                        "ratios": ratios,
                        "ratio_median": median(ratios),
                        "thread_cpu_ms": median(r and r["thread_cpu_ms_per_frame"]
                                                for r in results),
                        "renderer": next((r["renderer"] for r in results if r), None),
                    }
                log("%4d x %-4d %d light(s): Linux %s fps, %s" % (
                    width, height, lights, fmt(row["linux_fps_median"], 1), ", ".join(
                        "Wine %s %s fps (%s)" % (arch, fmt(w["fps_median"], 1),
                                                 fmt(w["ratio_median"], 3))
                        for arch, w in row["wine"].items())))
                rows.append(row)
    finally:
        stop_wine(prefix)
        scratch.cleanup()
    return rows


def fmt(value, digits):
    return "n/a" if value is None else "%.*f" % (digits, value)


def print_wine_rows(rows, out):
    """A markdown table of measure_wine's rows."""
    if not rows:
        out.write("\nNo Wine rows were measured.\n")
        return
    arches = list(rows[0]["wine"])
    out.write("\nThe Windows build under %s with the port's opengl32.dll against the Linux "
              "build, emulated frame (informative): alternating runs, medians, the ratio "
              "per pair; load: the 1-minute load average as the row began. Wine counts a "
              "thread's CPU time in 10 ms ticks: +-0.05 ms per frame over 200 frames.\n\n"
              % (rows[0].get("wine_version") or "Wine"))
    header = "| window | lights | runs | load | Linux fps |"
    rule = "|---|---|---|---|---|"
    for arch in arches:
        header += " Wine %s fps | Wine %s / Linux | ratio range |" % (arch, arch)
        rule += "---|---|---|"
    header += " frame-thread CPU ms, Linux / %s |" % " / ".join("Wine " + a for a in arches)
    rule += "---|"
    out.write(header + "\n" + rule + "\n")
    for row in rows:
        line = "| %d x %d | %d | %d | %.1f | %s |" % (
            row["width"], row["height"], row["lights"], row["runs"], row["load"],
            fmt(row["linux_fps_median"], 1))
        for arch in arches:
            w = row["wine"].get(arch, {})
            ratios = w.get("ratios") or []
            spread = "%.3f to %.3f" % (min(ratios), max(ratios)) if ratios else "n/a"
            line += " %s | %s | %s |" % (fmt(w.get("fps_median"), 1),
                                          fmt(w.get("ratio_median"), 3), spread)
        line += " %s |" % " / ".join(
            [fmt(row["linux_thread_cpu_ms"], 2)] +
            [fmt(row["wine"].get(arch, {}).get("thread_cpu_ms"), 2) for arch in arches])
        out.write(line + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--linux-exe", required=True,
                        help="the Linux build's lumivane_bench_emulated")
    parser.add_argument("--windows-dir", action="append", required=True,
                        help="a MinGW build directory (i686 or x86_64); may be repeated")
    parser.add_argument("--run-dir", required=True, help="where the pictures are")
    parser.add_argument("--runs", type=int, default=5, help="run pairs per row")
    parser.add_argument("--quick", action="store_true",
                        help="a handful of frames and one run of each: proves it runs")
    parser.add_argument("--prefix", help="the Wine prefix (default: a scratch one)")
    parser.add_argument("--json", help="the rows, as JSON, into this file")
    options = parser.parse_args()
    rows = measure_wine(options.linux_exe, options.windows_dir, options.run_dir, options.runs,
                        options.quick, options.prefix)
    if options.json:
        with open(options.json, "w") as out:
            json.dump(rows, out, indent=2)
    print_wine_rows(rows, sys.stdout)
    if failures:
        log("%d run(s) failed" % len(failures))
        return 1
    return 0 if rows else 1


if __name__ == "__main__":
    sys.exit(main())
