"""The bench's measurements without a display: how runs become figures, failures carried with
the figures, strace's bound, and the report's three outputs."""

import io
import json
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "bench", "frame"))
import frames  # noqa: E402
import harnesses  # noqa: E402
import report  # noqa: E402
import startup  # noqa: E402
import syscalls  # noqa: E402
import wine_rows  # noqa: E402


class PerFrame(unittest.TestCase):
    def test_counts_per_frame_are_never_negative(self):
        # (the short run, the long run, frames between them, calls per frame)
        for short, long, frames_between, expected in (
                # A whole run's count moves by a few from run to run: one fewer in the longer
                # run is no call per frame, not -0.33.
                ({"recvfrom": 5, "munmap": 38}, {"recvfrom": 4, "munmap": 35}, 3,
                 {"recvfrom": 0.0, "munmap": 0.0}),
                ({"futex": 484, "brk": 76}, {"futex": 24359, "brk": 77}, 200,
                 {"futex": 119.375, "brk": 0.005}),
                # A call seen in one run only.
                ({"close": 2}, {"poll": 8}, 2, {"close": 0.0, "poll": 4.0})):
            self.assertEqual(syscalls.per_frame(short, long, frames_between), expected)


class Tracer(unittest.TestCase):
    def test_a_run_past_its_bound_is_killed_and_every_later_one_skipped(self):
        with tempfile.TemporaryDirectory() as scratch:
            pid_file = os.path.join(scratch, "pid")
            tracer = syscalls.Tracer(timeout=0.5)
            # The child the command leaves behind stands for the traced harness.
            self.assertIsNone(tracer.run(
                ["sh", "-c", "sleep 600 & echo $! > %s; wait" % pid_file], "the first"))
            with open(pid_file) as f:
                child = int(f.read())
            deadline = time.monotonic() + 30
            while os.path.exists("/proc/%d" % child) and not self.zombie(child):
                self.assertLess(time.monotonic(), deadline, "the traced child was not killed")
                time.sleep(0.05)
            self.assertIsNone(tracer.run(["true"], "the second"))
            self.assertEqual(len(tracer.skipped), 2)
            self.assertIn("the first: did not end within", tracer.skipped[0])
            self.assertIn("the second: not run", tracer.skipped[1])

        done = syscalls.Tracer(timeout=60).run(["sh", "-c", "echo why >&2; exit 3"], "ends")
        self.assertEqual(done, (3, "why\n"))

    @staticmethod
    def zombie(pid):
        try:
            with open("/proc/%d/stat" % pid) as stat:
                return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            return True


class Failures(unittest.TestCase):
    def test_a_failed_run_is_returned_as_a_failure_with_no_figures(self):
        line = json.dumps({"fps": 100.0})
        # (returncode, stdout, stderr, figures or None)
        for returncode, stdout, stderr, expected in (
                (0, "a line\n" + line + "\n", "", {"fps": 100.0}),
                (0, line, "allocation site: exe+0x10\n",
                 {"fps": 100.0, "own_allocation_sites": ["allocation site: exe+0x10"]}),
                (1, line, "it crashed", None),
                (0, "no figures", "", None)):
            failures = []
            found = harnesses.harness_figures(["exe"], returncode, stdout, stderr, failures)
            self.assertEqual(found, expected)
            self.assertEqual(failures, [] if expected else [["exe"]])

    def test_a_harness_that_cannot_start_is_a_failure_not_a_crash(self):
        missing = "/nonexistent/lumivane_bench_native"
        failures = []
        self.assertIsNone(harnesses.run_harness(missing, ["--startup"], "/tmp", failures))
        self.assertIsNone(wine_rows.run([missing], failures))
        self.assertEqual([command[0] for command in failures], [missing, missing])


def run(emulated, native, ported=None, cpu=None):
    def path(fps, extra=None):
        if fps is None:
            return None
        figures = {"fps": fps, "thread_cpu_ms_per_frame": 1000.0 / fps,
                   "median_frame_ms": 1000.0 / fps, "renderer": "llvmpipe", "version": "4.5"}
        figures.update(extra or {})
        return figures
    return {"emulated": path(emulated, {"x_requests_per_frame": cpu}), "native": path(native),
            "ported": path(ported)}


class Rows(unittest.TestCase):
    def test_a_rows_figures_are_medians_of_ratios_taken_per_run(self):
        # Emulated starts first in the even runs; the third run's emulated path failed.
        results = [run(100, 100, 101, cpu=3), run(90, 100, cpu=5), run(None, 100, 99),
                   run(120, 100, cpu=None)]
        row = frames.row_figures(640, 480, 4, 300, 75, results)
        self.assertEqual(row["runs"], 4)
        self.assertEqual(row["emulated_fps"], [100, 90, None, 120])
        self.assertEqual([round(r, 6) for r in row["ratios"]], [1.0, 0.9, 1.2])
        self.assertAlmostEqual(row["ratio_median"], 1.0)
        self.assertAlmostEqual(row["ratio_median_emulated_first"], 1.0)
        self.assertAlmostEqual(row["ratio_median_emulated_last"], 1.05)
        self.assertAlmostEqual(row["median_frame_ratio_median"], 1.0)
        self.assertEqual([round(r, 6) for r in row["port_program_ratios"]], [1.01, 0.99])
        self.assertAlmostEqual(row["emulated_fps_median"], 100)
        self.assertEqual(row["emulated_x_requests_per_frame"], 4)
        self.assertIsNone(row["native_x_requests_per_frame"])
        self.assertEqual((row["renderer"], row["version"]), ("llvmpipe", "4.5"))

    def test_a_row_with_no_run_has_no_figures(self):
        row = frames.row_figures(320, 240, 1, 3, 1, [run(None, None)])
        self.assertEqual(row["ratios"], [])
        for key in ("ratio_median", "emulated_fps_median", "port_program_ratio_median",
                    "renderer"):
            self.assertIsNone(row[key])


def fake_build(root, name, machine, dll=True):
    """A MinGW build directory with both harnesses (PE headers of the machine) and the DLL."""
    build = os.path.join(root, name)
    frame = os.path.join(build, "bench", "frame")
    os.makedirs(frame)
    header = bytearray(4096)
    header[:2] = b"MZ"
    header[60:64] = (128).to_bytes(4, "little")
    header[128:132] = b"PE\0\0"
    header[132:134] = machine.to_bytes(2, "little")
    for exe in (wine_rows.EXE, wine_rows.NATIVE_EXE):
        with open(os.path.join(frame, exe), "wb") as f:
            f.write(header)
    if dll:
        os.makedirs(os.path.join(build, "run"))
        open(os.path.join(build, wine_rows.DLL_IN_BUILD), "wb").close()
    return build


I686, X86_64 = 0x14C, 0x8664


class WineBuilds(unittest.TestCase):
    def test_builds_are_labelled_by_architecture_or_where_two_share_one_by_directory(self):
        # (builds as (directory, machine, has the DLL), expected labels, failures)
        for builds, expected, failed in (
                ([("win-i686", I686, True), ("win-x86_64", X86_64, True)],
                 ["i686", "x86_64"], 0),
                ([("before", X86_64, True), ("after", X86_64, True), ("win-i686", I686, True)],
                 ["x86_64 before", "x86_64 after", "i686"], 0),
                # Two of one name are told apart by their whole paths.
                ([("a/build", X86_64, True), ("b/build", X86_64, True)],
                 ["x86_64 {root}/a/build", "x86_64 {root}/b/build"], 0),
                # No DLL: not a build; the one left keeps its architecture's name.
                ([("old", X86_64, False), ("new", X86_64, True)], ["x86_64"], 1)):
            with tempfile.TemporaryDirectory() as root:
                dirs = [fake_build(root, name, machine, dll) for name, machine, dll in builds]
                failures = []
                found = wine_rows.windows_builds(dirs + dirs[-1:], failures)  # one given twice
                self.assertEqual([label for label, _, _ in found],
                                 [label.format(root=root) for label in expected])
                self.assertEqual(len(failures), failed)
                stage_dirs = {label: (arch, d, d) for label, arch, d in found}
                self.assertEqual(wine_rows.build_of_arch(stage_dirs, "i686"),
                                 "i686" if "i686" in stage_dirs else None)
                self.assertEqual(wine_rows.build_of_arch(stage_dirs, "x86_64"),
                                 "x86_64" if "x86_64" in stage_dirs else None)

    def test_start_up_probes_take_turns_across_builds_and_paths(self):
        stage_dirs = {"x86_64 before": ("x86_64", "/b", "/b-n"),
                      "x86_64 after": ("x86_64", "/a", "/a-n")}
        made = []
        cpu = iter(range(1000))

        def probe(command, failures, cwd=None, env=None):
            made.append(cwd)
            if cwd == "/a" and len(made) > 4:
                failures.append(command)
                return None  # a probe that failed counts in no figure
            figures = {"startup_ms": 100.0 + len(made), "to_main_ms": 5.0, "init_ms": 60.0,
                       "first_frame_ms": 30.0}
            if cwd != "/b-n":  # a build before the figure was reported
                figures["main_cpu_ms"] = float(next(cpu) * 10)
            return figures
        original, sleep = wine_rows.run, wine_rows.time.sleep
        wine_rows.run, wine_rows.time.sleep = probe, lambda seconds: None
        try:
            failures = []
            result = wine_rows.measure_startup(stage_dirs, {False: {}, True: {}}, 3, failures)
        finally:
            wine_rows.run, wine_rows.time.sleep = original, sleep
        # Every round each build's both paths, the order reversed every other round.
        round_ = ["/b", "/b-n", "/a", "/a-n"]
        self.assertEqual(made, round_ + round_[::-1] + round_)
        self.assertEqual(len(failures), 2)
        self.assertEqual(list(result), list(stage_dirs))
        after = result["x86_64 after"]
        self.assertEqual(after["emulated"]["runs"], [103.0])
        self.assertEqual(after["native"]["main_cpu_ms_runs"], [20.0, 30.0, 60.0])
        self.assertAlmostEqual(after["native"]["main_cpu_ms_mean"], 110.0 / 3)
        before = result["x86_64 before"]
        self.assertEqual(before["native"]["main_cpu_ms_runs"], [])
        self.assertIsNone(before["native"]["main_cpu_ms"])
        self.assertEqual(before["emulated"]["main_cpu_ms"], 40.0)


class StartUp(unittest.TestCase):
    def test_a_summary_has_each_piece_and_the_main_threads_cpu(self):
        probe = {"startup_ms": 100.0, "to_main_ms": 5.0, "init_ms": 60.0,
                 "first_frame_ms": 35.0}
        # (probes, startup median, main-thread CPU median, its mean)
        for found, total, cpu, mean in (
                ([dict(probe, main_cpu_ms=40.0), None, dict(probe, startup_ms=110.0,
                                                             main_cpu_ms=50.0),
                  dict(probe, startup_ms=130.0, main_cpu_ms=60.0)], 110.0, 50.0, 50.0),
                # Ticks of 10 ms: the mean resolves what the median cannot.
                ([dict(probe, main_cpu_ms=c) for c in (40.0, 40.0, 50.0, 50.0, 50.0)],
                 100.0, 50.0, 46.0),
                ([probe], 100.0, None, None)):
            summary = startup.summarize(found)
            self.assertEqual(summary["startup_ms"], total)
            self.assertEqual(summary["main_cpu_ms"], cpu)
            self.assertEqual(summary["main_cpu_ms_mean"], mean)
        self.assertIsNone(startup.summarize([None, None]))


class WineRow(unittest.TestCase):
    def test_a_wine_rows_figures_keep_every_runs_frame_thread_cpu(self):
        def path(fps, cpu):
            return {"fps": fps, wine_rows.FRAME_THREAD_CPU: cpu}
        results = [{"x86_64": path(100.0, 3.0), "x86_64 native": path(100.0, 2.9)},
                   {"x86_64": None, "x86_64 native": path(101.0, 3.1)},
                   {"x86_64": path(99.0, 3.4), "x86_64 native": path(100.0, 3.2)}]
        row = wine_rows.arch_figures(results, "x86_64", 0.99)
        self.assertEqual(row["frame_thread_cpu_ms_runs"], [3.0, None, 3.4])
        self.assertEqual(row["native_frame_thread_cpu_ms_runs"], [2.9, 3.1, 3.2])
        self.assertAlmostEqual(row["dll_cpu_ms"], 0.15)
        self.assertAlmostEqual(row["emulated_native_ratio_median"], 0.995)
        self.assertTrue(row["target_met"])


RESULTS = {
    "machine": {"cpu": "a CPU", "cores": 2}, "runs": 1, "date": "2027-01-04 17:00",
    "frames": [{"width": 320, "height": 240, "lights": 1, "runs": 1, "frames": 3,
                "ratios": [1.0], "ratio_median": 1.0, "emulated_fps_median": 400.0,
                "native_fps_median": 400.0, "median_frame_ratio_median": 1.0,
                "port_program_ratios": [1.0], "port_program_ratio_median": 1.0,
                "emulated_thread_cpu_ms": 1.0, "native_thread_cpu_ms": 1.0}],
    "syscalls": [{"width": 320, "height": 240, "lights": 1,
                  "paths": {"emulated": {"poll": 4.0}, "native": {"poll": 4.0}}}],
    "host_calls": {}, "startup": {"emulated": {"startup_ms": 100.0, "to_main_ms": 5.0,
                                               "init_ms": 60.0, "first_frame_ms": 35.0},
                                  "native": {"startup_ms": 96.0, "to_main_ms": 5.0,
                                             "init_ms": 57.0, "first_frame_ms": 34.0,
                                             "main_cpu_ms": 41.5}},
    "allocations": {"emulated": {"allocs_ours_per_frame": 0.0, "allocs_ours": 0,
                                 "allocs_host_per_frame": 200.0}},
    "heap": {}, "micro": [], "skipped": ["brk count of exe: did not end within 60 s, killed"]}


class Report(unittest.TestCase):
    def test_the_report_writes_the_figures_the_table_and_the_picture(self):
        with tempfile.TemporaryDirectory() as scratch:
            json_path = os.path.join(scratch, "bench", "results.json")
            out = io.StringIO()
            for svg_path, written in ((os.path.join(scratch, "results.svg"), True),
                                      (os.path.join(scratch, "missing", "results.svg"), False)):
                self.assertEqual(report.write_report(RESULTS, json_path, svg_path, out),
                                 written)
                with open(json_path) as f:
                    self.assertEqual(json.load(f), RESULTS)
            table = out.getvalue()
            for line in ("| 320 x 240 | 1 | 1 | 400.0 | 400.0 | 1.000 (target met) |",
                         "System calls per frame, every thread (strace -f -c), 320 x 240, "
                         "1 light(s): poll 4.00 / 4.00 (emulated / native; without futex: "
                         "4.00 / 4.00)",
                         "| emulated | 100.0 (target met) | 5.0 | 60.0 | 35.0 |",
                         # A build before the main thread's CPU was reported.
                         "| emulated | 100.0 (target met) | 5.0 | 60.0 | 35.0 | n/a |",
                         "| native | 96.0 | 5.0 | 57.0 | 34.0 | 41.5 |",
                         "| emulated | 0.00 (target met) | 200.0 |",
                         "No micro-benchmarks were found under the build's bench/.",
                         "Skipped: brk count of exe: did not end within 60 s, killed",
                         "Plot: " + os.path.join(scratch, "results.svg")):
                self.assertIn(line, table)
            self.assertEqual(table.count("Plot: "), 1)
            with open(os.path.join(scratch, "results.svg")) as f:
                self.assertIn("320 x 240, 1 light, 1 run", f.read())


class WineRowsReport(unittest.TestCase):
    def test_the_32_bit_column_only_with_one_build_of_each_architecture(self):
        build = {"fps_median": 200.0, "native_fps_median": 200.0,
                 "emulated_native_ratios": [1.0], "emulated_native_ratio_median": 1.0,
                 "target_met": True, "frame_thread_cpu_ms": 3.0,
                 "native_frame_thread_cpu_ms": 2.9, "dll_cpu_ms": 0.1, "ratio_median": 0.6}
        row = {"width": 640, "height": 480, "lights": 4, "runs": 1, "load": 3.0,
               "linux_fps_median": 330.0, "target": 1.0}
        # (builds, the 32-bit figure, its column's header shown)
        for labels, extra, shown in ((["i686", "x86_64"], {"native_i686_extra_cpu_ms": 3.5}, True),
                                     (["x86_64 before", "x86_64 after"], {}, False)):
            out = io.StringIO()
            report.print_wine_rows([dict(row, wine={label: build for label in labels},
                                         **extra)], out)
            table = out.getvalue()
            self.assertEqual("native i686 less x86_64" in table, shown)
            self.assertEqual("| 3.50 |" in table, shown)
            for label in labels:
                self.assertIn("%s emulated / native fps" % label, table)


class WineStartUpReport(unittest.TestCase):
    def test_each_builds_start_up_has_its_main_threads_cpu_beside_it(self):
        def summary(total, cpu, mean):
            return {"startup_ms": total, "to_main_ms": 6.0, "init_ms": 200.0,
                    "first_frame_ms": 30.0, "main_cpu_ms": cpu, "main_cpu_ms_mean": mean}
        out = io.StringIO()
        report.print_wine_startup({
            "x86_64 before": {"emulated": summary(255.0, 150.0, 148.5),
                              "native": summary(242.0, 150.0, 146.0)},
            "x86_64 after": {"emulated": summary(249.0, 140.0, 141.0)}}, out)
        table = out.getvalue()
        for line in ("| x86_64 before emulated | 255.0 (+13.0 ms, target 10 ms missed) | 6.0 "
                     "| 200.0 | 30.0 | 148.5 (+2.5 ms) (150.0) |",
                     "| x86_64 before native | 242.0 | 6.0 | 200.0 | 30.0 | 146.0 (150.0) |",
                     "| x86_64 after emulated | 249.0 | 6.0 | 200.0 | 30.0 | 141.0 (140.0) |"):
            self.assertIn(line, table)


if __name__ == "__main__":
    unittest.main()
