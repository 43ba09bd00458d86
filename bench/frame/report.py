"""The bench's report: one table of every measurement's figures, the figures as results.json
and their ratios as a picture (plot_results.py)."""

import json
import os

import plot_results
from harnesses import fmt
from rows import (FRAMES_PER_BURST, HOST_CALL_ROW, RUN_SECONDS, SYNC_BENCHMARK,
                  TARGET_STARTUP_BEHIND_MS, TARGET_STARTUP_MS, TARGET_SYNC_NS,
                  TARGET_WINE_STARTUP_BEHIND_MS, port_programs_target_for, target_for)

TIME_UNITS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def fmt_time(value, unit):
    """A Google Benchmark time in the unit that reads best."""
    ns = value * TIME_UNITS.get(unit, 1)
    for name, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= 10 * scale:
            return "%.1f %s" % (ns / scale, name)
    return "%.1f ns" % ns


def mark(ok):
    return "" if ok is None else (" (target met)" if ok else " (target missed)")


def print_machine(results, out):
    m = results["machine"]
    out.write("Machine: %s, %s cores, %s, %s, LP_NUM_THREADS %s, load average %s\n" % (
        m.get("cpu", "?"), m.get("cores", "?"), m.get("gl_renderer", "?"), m.get("gl_version", "?"),
        m.get("lp_num_threads", "?"), m.get("load", "?")))
    out.write("Each row: runs of three processes at once (emulated, native, native with the "
              "port's programs) taking turns, %d timed frames each per turn, the order rotated "
              "every turn, the start order reversed every other run; about %.1f s of frames per process; "
              "figures the median over the runs, the ratio taken per run; %s\n\n" % (
                  FRAMES_PER_BURST, RUN_SECONDS, results["date"]))


def print_frames(rows, out):
    out.write("| window | lights | runs | emulated fps | native fps | emulated / native "
              "(median) | ratio range | same from median frames | native, port's programs / "
              "own (median) | CPU ms per frame, all threads, e / n | of which the frame thread "
              "| X server CPU ms per frame, e / n | X requests per frame, e / n "
              "| X round trips per frame, e / n |\n"
              "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n")
    for row in rows:
        ratios = row["ratios"]
        spread = "%.3f to %.3f" % (min(ratios), max(ratios)) if ratios else "n/a"
        goal = target_for(row["width"], row["height"], row["lights"])
        target = mark(None if row["ratio_median"] is None else row["ratio_median"] >= goal)
        port_goal = port_programs_target_for(row["width"], row["lights"])
        ported = row.get("port_program_ratio_median")

        def pair(key, digits):
            return "%s / %s" % (fmt(row.get("emulated_" + key), digits),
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

    out.write("\nFrames per run, and emulated / native with emulated started first (leftmost "
              "window) / last: %s\n" % (
                  "; ".join("%d x %d, %d: %s frames, %s / %s" % (
                      row["width"], row["height"], row["lights"], row.get("frames", "?"),
                      fmt(row.get("ratio_median_emulated_first"), 3),
                      fmt(row.get("ratio_median_emulated_last"), 3)) for row in rows)))


def print_wine_rows(rows, out):
    """A markdown table of the Wine rows, the targets marked."""
    if not rows:
        out.write("\nNo Wine rows were measured.\n")
        return
    arches = list(rows[0]["wine"])
    out.write("\nThe Windows builds under %s: emulated (the port's opengl32.dll beside the "
              "harness) against native (the scene by hand on Wine's own opengl32), with the "
              "Linux build's emulated frame; all alive at once taking turns of %d frames, "
              "medians over the runs, ratios per run; load: the 1-minute load average as the "
              "row began and ended. Frame-thread CPU from Linux's schedstat; the DLL's cost: "
              "emulated less native per run.\n\n"
              % (rows[0].get("wine_version") or "Wine", FRAMES_PER_BURST))
    header = "| window | lights | runs | load | Linux fps |"
    rule = "|---|---|---|---|---|"
    for arch in arches:
        header += (" %s emulated / native fps | %s emulated / native | range |"
                   " %s frame-thread CPU ms, e / n | %s DLL ms |" % ((arch,) * 4))
        rule += "---|---|---|---|---|"
    # Only with one build of each architecture (two of one are one DLL build against another).
    both = any("native_i686_extra_cpu_ms" in row for row in rows)
    if both:
        header += " native i686 less x86_64, frame-thread CPU ms |"
        rule += "---|"
    header += " Wine / Linux, emulated |"
    rule += "---|"
    out.write(header + "\n" + rule + "\n")
    for row in rows:
        line = "| %d x %d | %d | %d | %.1f to %.1f | %s |" % (
            row["width"], row["height"], row["lights"], row["runs"], row["load"],
            row.get("load_end", row["load"]), fmt(row["linux_fps_median"], 1))
        for arch in arches:
            w = row["wine"].get(arch, {})
            ratios = w.get("emulated_native_ratios") or []
            spread = "%.3f to %.3f" % (min(ratios), max(ratios)) if ratios else "n/a"
            met = w.get("target_met")
            target = "" if met is None else (" (target %.2f met)" if met else
                                             " (target %.2f missed)") % row["target"]
            line += " %s / %s | %s%s | %s | %s / %s | %s |" % (
                fmt(w.get("fps_median"), 1), fmt(w.get("native_fps_median"), 1),
                fmt(w.get("emulated_native_ratio_median"), 3), target, spread,
                fmt(w.get("frame_thread_cpu_ms"), 2), fmt(w.get("native_frame_thread_cpu_ms"), 2),
                fmt(w.get("dll_cpu_ms"), 3))
        if both:
            line += " %s |" % fmt(row.get("native_i686_extra_cpu_ms"), 2)
        line += " %s |" % " / ".join("%s %s" % (arch, fmt(row["wine"].get(arch, {}).get(
            "ratio_median"), 3)) for arch in arches)
        out.write(line + "\n")
    libraries = {(arch, w.get("gl_library"), w.get("native_gl_library"))
                 for row in rows for arch, w in row["wine"].items()}
    out.write("\nThe opengl32.dll each ran on, emulated / native: %s\n" % "; ".join(
        "%s %s / %s" % entry for entry in sorted(libraries, key=str)))


def main_cpu(s, native, mean):
    """A start-up's main-thread CPU time to its first frame, the mean or the median, and for
    the emulated path how far it lies from native's; n/a from a harness that reports none."""
    key = "main_cpu_ms_mean" if mean else "main_cpu_ms"
    value = s.get(key)
    other = native.get(key) if native is not None and native is not s else None
    if value is None or other is None:
        return fmt(value, 1)
    return "%.1f (%+.1f ms)" % (value, value - other)


def print_wine_startup(startup, out):
    """Start-up under Wine, the target marked."""
    if not startup:
        return
    out.write("\n| start to first presented frame under Wine (from CreateProcess) | total ms "
              "| to main ms | start-up ms | first frame ms | main-thread CPU ms to it, mean "
              "(median; Wine counts 10 ms ticks) |\n|---|---|---|---|---|---|\n")
    for arch, paths in startup.items():
        native = paths.get("native")
        native_ms = (native or {}).get("startup_ms")
        for path, s in paths.items():
            target = ""
            if path == "emulated" and native_ms is not None:
                behind = s["startup_ms"] - native_ms
                target = " (%+.1f ms, target %.0f ms %s)" % (
                    behind, TARGET_WINE_STARTUP_BEHIND_MS,
                    "met" if behind <= TARGET_WINE_STARTUP_BEHIND_MS else "missed")
            out.write("| %s %s | %s%s | %s | %s | %s | %s (%s) |\n" % (
                arch, path, fmt(s["startup_ms"], 1), target, fmt(s["to_main_ms"], 1),
                fmt(s["init_ms"], 1), fmt(s["first_frame_ms"], 1), main_cpu(s, native, True),
                fmt(s.get("main_cpu_ms"), 1)))


def print_syscalls(rows, out):
    for row in rows:
        paths = row["paths"]
        if not paths:
            continue
        # The most frequent first; ties by name, so that a run prints them as the last did.
        names = sorted(set().union(*paths.values()),
                       key=lambda n: (-max(p.get(n, 0) for p in paths.values()), n))
        out.write("\nSystem calls per frame, every thread (strace -f -c), %d x %d, %d light(s): "
                  % (row["width"], row["height"], row["lights"]))
        out.write("; ".join("%s %s" % (n, " / ".join(fmt(paths[p].get(n, 0), 2)
                                                      for p in ("emulated", "native")
                                                      if p in paths)) for n in names))
        totals = {p: sum(v for n, v in c.items() if n != "futex") for p, c in paths.items()}
        out.write(" (emulated / native; without futex: %s)\n" % " / ".join(
            fmt(totals[p], 2) for p in ("emulated", "native") if p in totals))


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


def print_startup(startup, out):
    out.write("\n| start to first presented frame | total ms | exec + static init ms "
              "| start-up ms | first frame ms | main-thread CPU ms to it, median |\n"
              "|---|---|---|---|---|---|\n")
    native = startup.get("native")
    native_ms = (native or {}).get("startup_ms")
    for path, s in startup.items():
        target = ""
        if path == "emulated":
            ok = s["startup_ms"] < TARGET_STARTUP_MS
            if native_ms is not None:
                ok = ok and s["startup_ms"] - native_ms <= TARGET_STARTUP_BEHIND_MS
            target = mark(ok)
        out.write("| %s | %s%s | %s | %s | %s | %s |\n" % (
            path, fmt(s["startup_ms"], 1), target, fmt(s["to_main_ms"], 1), fmt(s["init_ms"], 1),
            fmt(s["first_frame_ms"], 1), main_cpu(s, native, False)))


def print_allocations(allocations, out):
    out.write("\n| heap allocations per frame after the first (640 x 480, 4 lights) "
              "| program + port + harness | host libraries |\n|---|---|---|\n")
    for path, a in allocations.items():
        out.write("| %s | %s%s | %s |\n" % (
            path, fmt(a["allocs_ours_per_frame"], 2),
            mark(a["allocs_ours"] == 0) if path == "emulated" else "",
            fmt(a["allocs_host_per_frame"], 1)))


def print_allocation_sites(allocations, out):
    sites = {}
    for path, a in allocations.items():
        for site in a.get("own_allocation_sites", []):
            sites[(path, site)] = sites.get((path, site), 0) + 1
    if sites:
        out.write("\nWhere our code allocates during frames:\n")
        for (path, site), count in sites.items():
            out.write("- %s: %s%s\n" % (path, site, " (%d call sites)" % count if count > 1
                                         else ""))


def print_instructions(instructions, out):
    if not instructions:
        return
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


def print_heap(heap, out):
    out.write("\n| heap growth and trimming (640 x 480, 4 lights) | brk calls per frame "
              "| with --tune-heap | fps | fps with --tune-heap |\n|---|---|---|---|---|\n")
    for path, h in heap.items():
        out.write("| %s | %s | %s | %s | %s |\n" % (
            path, fmt(h["brk_per_frame"], 2), fmt(h["brk_per_frame_tuned"], 2),
            fmt(h["fps_median"], 1), fmt(h["fps_tuned_median"], 1)))


def print_micro(micro, out):
    if not micro:
        out.write("\nNo micro-benchmarks were found under the build's bench/.\n")
        return
    out.write("\n| micro-benchmark | time | CPU time | iterations |\n|---|---|---|---|\n")
    for b in micro:
        if "skipped" in b:
            out.write("| %s/%s | skipped: %s | | |\n" % (b["executable"], b["name"],
                                                       b["skipped"]))
            continue
        target = ""
        if SYNC_BENCHMARK.search(b["name"]):
            ns = b["real_time"] * TIME_UNITS.get(b["time_unit"], 1)
            target = mark(ns < TARGET_SYNC_NS)
        out.write("| %s/%s | %s%s | %s | %d |\n" % (
            b["executable"], b["name"], fmt_time(b["real_time"], b["time_unit"]), target,
            fmt_time(b["cpu_time"], b["time_unit"]), b["iterations"]))


def print_table(results, out):
    print_machine(results, out)
    print_frames(results["frames"], out)
    if "wine" in results:
        print_wine_rows(results["wine"], out)
        print_wine_startup(results.get("wine_startup") or {}, out)
    print_syscalls(results.get("syscalls", []), out)
    print_host_calls(results.get("host_calls") or {}, out)
    print_startup(results["startup"], out)
    print_allocations(results["allocations"], out)
    print_instructions(results.get("instructions") or {}, out)
    print_allocation_sites(results["allocations"], out)
    print_heap(results["heap"], out)
    print_micro(results["micro"], out)
    for reason in results.get("skipped", []):
        out.write("\nSkipped: %s\n" % reason)


def write_report(results, json_path, svg_path, out):
    """results.json, the table into out, then (with svg_path) the picture. False where the
    picture could not be written."""
    os.makedirs(os.path.dirname(os.path.abspath(json_path)), exist_ok=True)
    with open(json_path, "w") as f:
        json.dump(results, f, indent=2)
    print_table(results, out)
    if svg_path:
        return plot_results.write_svg(results, svg_path, out)
    return True
