"""What the bench measures and against what: the frame rows, the run files, the targets and how
long each kind of run lasts. Every measurement module and the report read them from here."""

import re

SIZES = [(320, 240), (640, 480), (1280, 960)]
LIGHTS = [1, 4]
# What the program reads from its run directory.
RUN_FILES = ("atten2d.tga", "atten1d.tga", "normal map.bmp", "light.tga", "vertex program.txt")

# Every row's target for emulated / native, and the row with a higher one.
TARGET_RATIO = 0.99
TARGET_SIZE = (640, 480)
TARGET_LIGHTS = 4
TARGET_RATIO_AT_SIZE = 1.00
# The native path with the port's programs against its own: every row, and the rows at and
# above the target size with four lights.
TARGET_PORT_PROGRAMS = 0.99
TARGET_PORT_PROGRAMS_LARGE = 1.00
# Start to first frame, and at most this much behind the native path, on Linux and under Wine.
TARGET_STARTUP_MS = 300.0
TARGET_STARTUP_BEHIND_MS = 5.0
TARGET_WINE_STARTUP_BEHIND_MS = 10.0
# The per-draw state sync with nothing changed, in nanoseconds, and the benchmarks that time it.
TARGET_SYNC_NS = 1000.0
SYNC_BENCHMARK = re.compile(r"PrepareDrawUnchanged")

# How long each timed run lasts: long enough that a burst of the machine's other work is a
# small part of it; and the bounds on its frames, on Linux and under Wine (which is slower).
RUN_SECONDS = 1.5
FRAMES_LEAST = 100
FRAMES_MOST = 5000
WINE_FRAMES_MOST = 3000
# Timed frames per turn when the paths of a row take turns (turns.run_in_turns).
FRAMES_PER_BURST = 4
# Runs per Wine row at least (the target row gets twice as many).
WINE_MIN_RUNS = 15
# Between start-up probes: a connection made right after another process has closed its own
# waits 25 to 55 ms for the server's answer.
STARTUP_PAUSE_SECONDS = 0.3
# Where system calls are counted.
SYSCALL_ROWS = [(320, 240, 1), (640, 480, 4)]
# Where host GL calls are counted, and over which frames of the trace.
HOST_CALL_ROW = (640, 480, 4)
HOST_CALL_FRAMES = range(8, 14)


def at_target(width, height, lights):
    """The row the higher target is set for, which gets twice the runs."""
    return (width, height) == TARGET_SIZE and lights == TARGET_LIGHTS


def target_for(width, height, lights):
    """The emulated / native a row must reach."""
    return TARGET_RATIO_AT_SIZE if at_target(width, height, lights) else TARGET_RATIO


def port_programs_target_for(width, lights):
    """The native path with the port's programs / its own a row must reach."""
    large = lights == TARGET_LIGHTS and width >= TARGET_SIZE[0]
    return TARGET_PORT_PROGRAMS_LARGE if large else TARGET_PORT_PROGRAMS
