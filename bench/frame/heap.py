"""Heap growth and trimming: whether glibc trims and regrows the heap each frame, and what
tuning it (--tune-heap) is worth."""

from harnesses import Measured, median, run_harness
from syscalls import count_brk


def measure_heap(bench, tracer, runs, quick):
    failures = []
    frames = 3 if quick else 200
    result = {}
    for path, exe in bench.exes.items():
        if not exe:
            continue
        entry = {"brk_per_frame": count_brk(tracer, exe, bench.run_dir, [], frames),
                 "brk_per_frame_tuned": count_brk(tracer, exe, bench.run_dir, ["--tune-heap"],
                                                  frames)}
        base = ["--warmup=%d" % (1 if quick else 30), "--frames=%d" % frames]
        plain, tuned = [], []
        for _ in range(runs):
            a = run_harness(exe, base, bench.run_dir, failures)
            b = run_harness(exe, base + ["--tune-heap"], bench.run_dir, failures)
            plain.append(a and a["fps"])
            tuned.append(b and b["fps"])
        entry["fps_median"] = median(plain)
        entry["fps_tuned_median"] = median(tuned)
        result[path] = entry
    return Measured(result, failures)
