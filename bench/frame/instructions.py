"""Instructions per frame under callgrind: a count the machine's load cannot move, split into
ours (the harness executable) and the host's libraries."""

import os
import re
import shutil
import subprocess
import tempfile

from harnesses import Measured, dump_port_programs, log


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


def callgrind_count(exe, run_dir, frames, extra, failures):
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


def program_instructions(path):
    """The instructions of an ARB program file, its declarations left out."""
    with open(path) as text:
        return sum(1 for line in text if re.match(r"\s*[A-Z_]+ ", line) and
                   not re.match(r"\s*(PARAM|TEMP|ATTRIB|OUTPUT|OPTION) ", line))


def measure_instructions(bench, frames):
    """Each path's instructions per frame. The native path is counted twice: with its
    hand-written programs, and with the programs the port generated for the emulated frame,
    which tells the port's own cost from the cost of its programs."""
    failures = []
    if not shutil.which("valgrind"):
        return Measured({})
    exes = bench.exes
    result = {}
    for path, exe in exes.items():
        if exe:
            counted = callgrind_count(exe, bench.run_dir, frames, [], failures)
            if counted:
                result[path] = counted
    if exes["emulated"] and exes["native"]:
        with tempfile.TemporaryDirectory() as scratch:
            programs = dump_port_programs(exes["emulated"], bench.run_dir, scratch, failures)
            if programs:
                counted = callgrind_count(exes["native"], bench.run_dir, frames,
                                          ["--vertex-program=" + programs[0],
                                           "--fragment-program=" + programs[1]], failures)
                if counted:
                    counted["fragment_program_instructions"] = program_instructions(
                        programs[1])
                    result["native with the port's programs"] = counted
    return Measured(result, failures)
