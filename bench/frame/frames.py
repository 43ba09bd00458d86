"""The frame rows on Linux: the program's frame (emulated), the same scene drawn natively, and
the native scene with the port's programs, taking turns in each run so that they see the
same load; each figure the median over the runs, each ratio taken per run."""

import turns
from harnesses import (Measured, figures_reader, fmt, frames_for, harness_command, log,
                       median)
from rows import FRAMES_MOST, FRAMES_PER_BURST, LIGHTS, SIZES, at_target

# Counted per frame by the harness itself, for the emulated and the native path.
COUNTS = ("process_cpu_ms_per_frame", "xserver_cpu_ms_per_frame", "x_requests_per_frame",
          "x_round_trips_per_frame")


def run_order(run, programs):
    """The paths of one run in the order they start (and their windows' places). Every other
    run goes the other way round, so each path runs first as often as last: on this machine
    a process run after another is faster by 2 to 3 %, on average (native against native
    alternated shows it), and a fixed order would put that into the ratio."""
    order = ["emulated", "native"] + (["ported"] if programs else [])
    return order if run % 2 == 0 else order[::-1]


def figure(result, key):
    return result.get(key) if result else None


def run_processes(bench, args, programs, run, width):
    """The harness processes of one run, by path, in their start order."""
    processes = {}
    for path in run_order(run, programs):
        if path == "ported":
            command = harness_command(bench.exes["native"], args + [
                "--vertex-program=" + programs[0], "--fragment-program=" + programs[1]],
                bench.run_dir)
        elif bench.exes[path]:
            command = harness_command(bench.exes[path], args, bench.run_dir, bench.counters)
        else:
            continue
        processes[path] = turns.Process(*command, window_step=width)
    return processes


def row_figures(width, height, lights, frames, bursts, results):
    """One row's figures from the figures of its runs (path -> figures or None, each)."""
    def both(key):
        return [(figure(r.get("emulated"), key), figure(r.get("native"), key))
                for r in results]
    pairs = both("fps")
    cpu = both("thread_cpu_ms_per_frame")
    frame_ms = both("median_frame_ms")
    ratios = [e / n for e, n in pairs if e and n]
    # The same from each run's median frame: less moved by bursts of other work.
    median_ratios = [n / e for e, n in frame_ms if e and n]
    ported = [r["ported"]["fps"] / r["native"]["fps"] for r in results
              if r.get("ported") and r.get("native")]
    # The ratios of the runs where emulated was started first (leftmost window), and last.
    first = ([], [])
    for run, (e, n) in enumerate(pairs):
        if e and n:
            first[run % 2].append(e / n)
    natives = [r["native"] for r in results if r.get("native")]
    renderer = (natives[-1]["renderer"], natives[-1]["version"]) if natives else (None, None)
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
        "runs": len(results),
        "emulated_thread_cpu_ms": median(e for e, _ in cpu),
        "native_thread_cpu_ms": median(n for _, n in cpu),
        "port_program_ratios": ported,
        "port_program_ratio_median": median(ported),
        "renderer": renderer[0], "version": renderer[1],
    }
    for key in COUNTS:
        counted = both(key)
        row["emulated_" + key] = median(e for e, _ in counted)
        row["native_" + key] = median(n for _, n in counted)
    return row


def measure_frames(bench, runs, quick, programs=None, tune_heap=False):
    """Each row: emulated, native and (with programs) native with the port's programs, the
    three taking turns within each run (turns.run_in_turns), so that they see the same load.
    The target row gets twice the runs."""
    failures = []
    rows = []
    for width, height in SIZES:
        for lights in LIGHTS:
            args = ["--size=%dx%d" % (width, height), "--lights=%d" % lights]
            frames = frames_for(bench.exes["native"], bench.run_dir, args, quick, FRAMES_MOST,
                                failures)
            args += ["--warmup=%d" % (1 if quick else 30), "--frames=%d" % frames]
            if tune_heap:
                args.append("--tune-heap")
            row_runs = 2 * runs if at_target(width, height, lights) and not quick else runs
            bursts = max(1, frames // FRAMES_PER_BURST)
            results = [turns.run_in_turns(run_processes(bench, args, programs, run, width),
                                          bursts, figures_reader(failures))
                       for run in range(row_runs)]
            row = row_figures(width, height, lights, frames, bursts, results)
            log("%4d x %-4d %d light(s): emulated %s, native %s, ratio %s, port's programs %s" % (
                width, height, lights, fmt(row["emulated_fps_median"], 1),
                fmt(row["native_fps_median"], 1), fmt(row["ratio_median"], 3),
                fmt(row["port_program_ratio_median"], 3)))
            rows.append(row)
    return Measured(rows, failures)
