"""The frame bench's rows, run files and targets, shared by bench_report.py (the Linux rows)
and wine_rows.py (the Windows builds under Wine)."""

SIZES = [(320, 240), (640, 480), (1280, 960)]
LIGHTS = [1, 4]
# What the program reads from its run directory.
RUN_FILES = ("atten2d.tga", "atten1d.tga", "normal map.bmp", "light.tga", "vertex program.txt")
# Every row's target for emulated / native, and the row with a higher one.
TARGET_RATIO = 0.99
TARGET_SIZE = (640, 480)
TARGET_LIGHTS = 4
TARGET_RATIO_AT_SIZE = 1.00
# Start to first frame: at most this much behind the native path, on Linux and under Wine.
TARGET_STARTUP_BEHIND_MS = 5.0
TARGET_WINE_STARTUP_BEHIND_MS = 10.0
# Between start-up probes: a connection made right after another process has closed its own
# waits 25 to 55 ms for the server's answer.
STARTUP_PAUSE_SECONDS = 0.3
# How long each timed run lasts: long enough that a burst of the machine's other work is a
# small part of it.
RUN_SECONDS = 1.5
# Timed frames per turn when the paths of a row take turns (turns.run_in_turns).
FRAMES_PER_BURST = 4


def target_for(width, height, lights):
    """The emulated / native a row must reach."""
    at_size = (width, height) == TARGET_SIZE and lights == TARGET_LIGHTS
    return TARGET_RATIO_AT_SIZE if at_size else TARGET_RATIO
