"""Harness processes alive at once that take turns (bench_report.py, wine_rows.py).

A Linux harness takes its turns through two pipes (--turns=IN,OUT); a Windows one under Wine,
which can hand a Windows program no other descriptor, through a TCP connection to a local
port (--turn-port=PORT). Either way one byte each way per turn: "g" to go, "d" when done.
"""

import os
import select
import socket
import subprocess
import tempfile


class Process:
    """One harness of a run in turns. command, environment, cwd: as for subprocess; wine:
    turns through a socket; window_step: how far apart its window is put from the one
    before it; linux_pid_cpu: also time its frame thread from outside (the Linux thread the
    process started on, which under Wine is the Windows program's main thread), since Wine
    counts a thread's CPU time in 10 ms ticks."""

    def __init__(self, command, environment=None, cwd=None, wine=False, window_step=0,
                 linux_pid_cpu=False):
        self.command = command
        self.environment = environment
        self.cwd = cwd
        self.wine = wine
        self.window_step = window_step
        self.linux_pid_cpu = linux_pid_cpu


def thread_cpu_ns(pid):
    """The run time of the process's first thread in nanoseconds (its schedstat), or None."""
    try:
        with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as stat:
            return int(stat.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


class _Pipes:
    def __init__(self):
        self.to_child, self.give_end = os.pipe()
        self.take_end, self.from_child = os.pipe()

    def argument(self):
        return "--turns=%d,%d" % (self.to_child, self.from_child)

    def pass_fds(self):
        return (self.to_child, self.from_child)

    def started(self):
        os.close(self.to_child)
        os.close(self.from_child)

    def turn(self, timeout):
        os.write(self.give_end, b"g")
        ready, _, _ = select.select([self.take_end], [], [], timeout)
        return bool(ready) and os.read(self.take_end, 1) == b"d"

    def close(self):
        os.close(self.give_end)  # a waiting harness reads the end and stops
        os.close(self.take_end)


class _Socket:
    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.connection = None

    def argument(self):
        return "--turn-port=%d" % self.listener.getsockname()[1]

    def pass_fds(self):
        return ()

    def started(self):
        pass

    def turn(self, timeout):
        if self.connection is None:  # the harness connects as it starts: Wine's start-up
            self.listener.settimeout(timeout)
            self.connection, _ = self.listener.accept()
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self.listener.close()
            self.listener = None
        self.connection.sendall(b"g")
        self.connection.settimeout(timeout)
        return self.connection.recv(1) == b"d"

    def close(self):
        for end in (self.connection, self.listener):
            if end is not None:
                end.close()


def run_in_turns(processes, bursts, figures, timeout=300):
    """Each process draws a burst of its timed frames while the others wait, so that all of
    them see the machine as it is over the same second, burst by burst. The order rotates by
    one each round (A B C, B C A, C A B): each process goes first, second and last equally
    often, and none draws two bursts in a row (with two processes, each does so equally
    often), which would find the caches warm. Their windows sit side by side, each
    window_step from the one before, so that none covers another. processes: name ->
    Process; figures(command, returncode, stdout, stderr) reads a finished harness's figures.
    The figures of each by name (None where one failed); with linux_pid_cpu, they get
    "linux_thread_cpu_ms_per_frame" too."""
    children = {}
    x = 0
    for name, process in processes.items():
        channel = _Socket() if process.wine else _Pipes()
        full = process.command + [channel.argument(), "--bursts=%d" % bursts,
                                  "--window-x=%d" % x]
        x += process.window_step
        out = tempfile.TemporaryFile("w+", errors="replace")
        err = tempfile.TemporaryFile("w+", errors="replace")
        try:
            child = subprocess.Popen(full, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                     env=process.environment, cwd=process.cwd,
                                     pass_fds=channel.pass_fds())
        except OSError as error:
            err.write("cannot start %s: %s\n" % (full[0], error))
            child = None
        channel.started()
        children[name] = {"command": full, "child": child, "channel": channel, "out": out,
                          "err": err, "cpu": []}
    names = list(children)
    # One that did not start spoils the run: the others take their turns with nobody.
    broken = next((name for name in names if children[name]["child"] is None), None)
    for turn in range(0 if broken else bursts + 1):  # the first round is the warm-up
        shift = turn % len(names)
        for name in names[shift:] + names[:shift]:
            entry = children[name]
            try:
                done = entry["channel"].turn(timeout)
            except OSError:
                done = False
            if not done:
                broken = name
                break
            if processes[name].linux_pid_cpu and turn in (0, bursts):
                # Between these the harness only draws its timed frames and waits, blocked.
                entry["cpu"].append(thread_cpu_ns(entry["child"].pid))
        if broken:
            break
    result = {}
    for name, entry in children.items():
        entry["channel"].close()
        child = entry["child"]
        if child is not None:
            try:
                child.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
        out, err = entry["out"], entry["err"]
        out.seek(0)
        err.seek(0)
        stderr = err.read()
        if broken:  # every figure of this run is suspect
            stderr = "%s stopped taking turns\n%s" % (broken, stderr)
        found = figures(entry["command"], -1 if broken else child.returncode, out.read(),
                        stderr)
        cpu = entry["cpu"]
        if found and len(cpu) == 2 and None not in cpu and found.get("frames"):
            found["linux_thread_cpu_ms_per_frame"] = (cpu[1] - cpu[0]) / 1e6 / found["frames"]
        result[name] = found
        out.close()
        err.close()
    return result

