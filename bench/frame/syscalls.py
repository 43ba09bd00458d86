"""System calls per frame under strace -f -c, from outside the process: two runs that differ
only in their number of frames, the difference over the frames between them.

A whole run's count of a call moves by a few from one run to the next for the same frames
(start-up and exit: recvfrom 4 to 11 over identical one-frame runs), so with few frames
between the two runs a call made in no frame can come out below zero; a count is never
negative, and such a figure is zero."""

import dataclasses
import os
import re
import shutil
import signal
import subprocess
import tempfile

from harnesses import Measured, log
from rows import SYSCALL_ROWS

# strace -f now and then never returns on some drivers (zink over lavapipe, 2 runs in 5): a
# traced run is given this long, then killed and its step reported as skipped, and so is every
# traced run after it (on such a driver they would each wait out the bound).
STRACE_TIMEOUT_SECONDS = {True: 60, False: 900}
SUMMARY_LINE = r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$"


@dataclasses.dataclass
class Tracer:
    """The strace runs of one bench: their bound in seconds, and the steps skipped (once one
    run has not ended, every later one is skipped)."""
    timeout: float
    skipped: list = dataclasses.field(default_factory=list)

    def run(self, command, step):
        """(returncode, stderr) of a command run in a session of its own, or None when it did
        not end in time: then the whole session is killed (the tracer and every process it
        traced) and the step is recorded as skipped."""
        if self.skipped:
            reason = "%s: not run, a traced run before it did not end" % step
            log("skipped: " + reason)
            self.skipped.append(reason)
            return None
        timeout = self.timeout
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
            reason = "%s: did not end within %g s, killed" % (step, timeout)
            log("skipped: " + reason)
            self.skipped.append(reason)
            return None
        return process.returncode, stderr

    def counts(self, command, step, calls=None):
        """Calls by name from strace's summary of one run with every thread followed (only
        `calls`, when given), or None."""
        trace = ["-e", "trace=" + ",".join(calls)] if calls else []
        with tempfile.NamedTemporaryFile("r", suffix=".strace") as out:
            done = self.run(["strace", "-f", "-c"] + trace + ["-o", out.name] + command, step)
            if done is None:
                return None
            if done[0] != 0:
                log("strace run failed: %s\n%s" % (" ".join(command), done[1][-1000:]))
                return None
            found = {}
            for line in out.read().splitlines():
                match = re.match(SUMMARY_LINE, line)
                if match and match.group(2) != "total":
                    found[match.group(2)] = int(match.group(1))
            return found


def per_frame(short, long, frames):
    """Calls per frame by name, from the counts of a run and of one `frames` longer."""
    return {name: max(0.0, (long.get(name, 0) - short.get(name, 0)) / frames)
            for name in set(short) | set(long)}


def count_brk(tracer, exe, run_dir, extra, frames):
    """brk calls per frame, from strace's summary of two runs that differ only in frames."""
    if not shutil.which("strace"):
        return None
    step = "brk count of %s%s" % (os.path.basename(exe), "".join(" " + e for e in extra))
    found = []
    for n in (1, 1 + frames):
        counted = tracer.counts([exe, "--run-dir=" + run_dir, "--warmup=1", "--frames=%d" % n]
                                + extra, step, calls=["brk"])
        if counted is None:
            return None
        found.append(counted)
    return per_frame(found[0], found[1], frames).get("brk", 0.0)


def measure_syscalls(bench, tracer, quick):
    """System calls per frame of each path, all threads, at each of SYSCALL_ROWS."""
    if not shutil.which("strace"):
        return Measured([])
    frames = 3 if quick else 200
    rows = []
    for width, height, lights in SYSCALL_ROWS:
        row = {"width": width, "height": height, "lights": lights, "paths": {}}
        for path, exe in bench.exes.items():
            if not exe:
                continue
            base = [exe, "--run-dir=" + bench.run_dir, "--size=%dx%d" % (width, height),
                    "--lights=%d" % lights, "--warmup=1"]
            step = "system calls of the %s path, %d x %d, %d light(s)" % (path, width, height,
                                                                          lights)
            short = tracer.counts(base + ["--frames=1"], step)
            long = tracer.counts(base + ["--frames=%d" % (1 + frames)], step) \
                if short is not None else None
            if short is None or long is None:
                continue
            row["paths"][path] = {name: value
                                  for name, value in per_frame(short, long, frames).items()
                                  if value >= 0.005}
        rows.append(row)
    return Measured(rows)
