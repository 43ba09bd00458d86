#!/usr/bin/env python3
"""The frame bench's ratios as a picture: an SVG written by hand, so that no plotting package
is needed.

  python3 bench/frame/plot_results.py build/bench/results.json [OUT.svg]

OUT defaults to results.svg beside the JSON. Per row of the frame table: emulated / native and
the native scene with the port's programs / with its own, each as its median over the runs
with the range over the runs; then the Wine rows: each Windows build under Wine / the Linux
build, the same way.
"""

import json
import math
import os
import sys
from xml.sax.saxutils import escape

WIDTH = 900
LABEL_WIDTH = 215
RIGHT_MARGIN = 30
ROW_HEIGHT = 34
PANEL_GAP = 70
TOP = 64
COLOURS = {"emulated / native": "#c0392b", "port's programs / own": "#2471a3",
           "i686": "#7d3c98", "x86_64": "#1e8449"}


def spread(values):
    values = [v for v in values or [] if v is not None]
    return (min(values), max(values)) if values else (None, None)


def plural(count, word):
    return "%s %s%s" % (count, word, "" if count == 1 else "s")


def row_label(row):
    return "%d x %d, %s, %s" % (row["width"], row["height"], plural(row["lights"], "light"),
                                plural(row.get("runs", "?"), "run"))


def frame_panel(results):
    """(title, rows): each row a label and its series (name, median, low, high)."""
    rows = []
    for row in results.get("frames") or []:
        series = []
        for name, values, middle in (
                ("emulated / native", row.get("ratios"), row.get("ratio_median")),
                ("port's programs / own", row.get("port_program_ratios"),
                 row.get("port_program_ratio_median"))):
            low, high = spread(values)
            if middle is not None or low is not None:
                series.append((name, middle, low, high))
        rows.append((row_label(row), series))
    return ("Frame rate: emulated / native, and native with the port's programs / its own",
            rows)


def wine_panel(results):
    rows = []
    version = None
    like_for_like = False
    for row in results.get("wine") or []:
        version = version or row.get("wine_version")
        series = []
        for arch, figures in sorted((row.get("wine") or {}).items()):
            # Like for like where the bench ran the native scene under Wine too; older runs
            # held the Windows build against the Linux one.
            if figures.get("emulated_native_ratios") is not None:
                like_for_like = True
                low, high = spread(figures.get("emulated_native_ratios"))
                middle = figures.get("emulated_native_ratio_median")
            else:
                low, high = spread(figures.get("ratios"))
                middle = figures.get("ratio_median")
            if middle is not None or low is not None:
                series.append((arch, middle, low, high))
        rows.append((row_label(row), series))
    version = (version or "Wine").split(" (")[0].replace("wine-", "Wine ")
    if like_for_like:
        return ("Frame rate under %s: the Windows build with the port's opengl32.dll / the "
                "native scene on Wine's own GL" % version, rows)
    return ("Frame rate under %s: the Windows build with the port's opengl32.dll / the Linux "
            "build" % version, rows)


def axis(values, include):
    """Low and high ends and the tick step of an axis holding every value and `include`."""
    low = min(values + [include])
    high = max(values + [include])
    if high - low < 1e-9:
        low, high = low - 0.01, high + 0.01
    span = high - low
    for step in (0.001, 0.002, 0.005, 0.01, 0.02, 0.025, 0.05, 0.1, 0.2, 0.25, 0.5, 1.0):
        if span / step <= 8:
            break
    low = math.floor((low - span * 0.05) / step) * step
    high = math.ceil((high + span * 0.05) / step) * step
    return low, high, step


def text(x, y, words, size=12, anchor="start", weight="normal", colour="#222"):
    return ('<text x="%.1f" y="%.1f" font-size="%d" text-anchor="%s" font-weight="%s" '
            'fill="%s">%s</text>' % (x, y, size, anchor, weight, colour, escape(words)))


def draw_panel(out, top, title, rows):
    """Writes one panel from `top`; returns where the next one may start."""
    out.append(text(10, top, title, 14, weight="bold"))
    values = [v for _, series in rows for _, m, lo, hi in series for v in (m, lo, hi)
              if v is not None]
    if not values:
        out.append(text(LABEL_WIDTH, top + 28, "no figures in this run", 12, colour="#777"))
        return top + 28 + PANEL_GAP
    low, high, step = axis(values, 1.0)
    left, right = LABEL_WIDTH, WIDTH - RIGHT_MARGIN
    x = lambda v: left + (v - low) / (high - low) * (right - left)
    names = []
    for _, series in rows:
        for name, *_ in series:
            if name not in names:
                names.append(name)
    plot_top = top + 16
    bottom = plot_top + ROW_HEIGHT * len(rows)
    out.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="#fafafa" '
               'stroke="#bbb"/>' % (left, plot_top, right - left, bottom - plot_top))
    ticks = int(round((high - low) / step))
    for i in range(ticks + 1):
        v = low + i * step
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="%s"/>' % (
            x(v), plot_top, x(v), bottom, "#555" if abs(v - 1.0) < step / 2 else "#e3e3e3"))
        out.append(text(x(v), bottom + 15, ("%.3f" % v).rstrip("0").rstrip(".") if step < 1
                        else "%g" % v, 11, "middle"))
    for r, (label, series) in enumerate(rows):
        centre = plot_top + ROW_HEIGHT * (r + 0.5)
        out.append(text(left - 8, centre + 4, label, 12, "end"))
        for name, middle, lo, hi in series:
            offset = (names.index(name) - (len(names) - 1) / 2) * 9
            y = centre + offset
            colour = COLOURS.get(name, "#444")
            if lo is not None:
                out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="%s" '
                           'stroke-width="2"/>' % (x(lo), y, x(hi), y, colour))
                for end in (lo, hi):
                    out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="%s" '
                               'stroke-width="2"/>' % (x(end), y - 3, x(end), y + 3, colour))
            if middle is not None:
                out.append('<circle cx="%.1f" cy="%.1f" r="4" fill="%s"/>' % (
                    x(middle), y, colour))
    legend = bottom + 36
    lx = left
    for name in names:
        colour = COLOURS.get(name, "#444")
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="%s" '
                   'stroke-width="2"/>' % (lx, legend - 4, lx + 24, legend - 4, colour))
        out.append('<circle cx="%.1f" cy="%.1f" r="4" fill="%s"/>' % (lx + 12, legend - 4,
                                                                     colour))
        label = name if "/" in name else "Wine %s / Linux" % name
        out.append(text(lx + 30, legend, label, 12))
        lx += 40 + 7 * len(label)
    out.append(text(right, legend, "dot: median over the runs; bar: their range", 11, "end",
                    colour="#555"))
    return legend + PANEL_GAP - 20


def svg(results):
    m = results.get("machine", {})
    out = []
    heading = "Lumivane frame bench, %s" % results.get("date", "?")
    detail = ", ".join(str(p) for p in (m.get("cpu"), m.get("cores") and "%s cores" % m["cores"],
                                        m.get("gl_renderer"), m.get("load") and
                                        "load average %s" % m["load"]) if p)
    out.append(text(10, 24, heading, 16, weight="bold"))
    out.append(text(10, 44, detail, 12, colour="#555"))
    top = TOP + 14
    for title, rows in (frame_panel(results), wine_panel(results)):
        if rows:
            top = draw_panel(out, top, title, rows)
    height = int(top)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d" font-family="DejaVu Sans, Liberation Sans, Arial, sans-serif">\n'
            '<rect width="100%%" height="100%%" fill="white"/>\n%s\n</svg>\n' % (
                WIDTH, height, WIDTH, height, "\n".join(out)))


def write_svg(results, target, out):
    """Writes the picture of results to target and says where into out; False (the reason
    on stderr) where it cannot be written."""
    try:
        with open(target, "w") as f:
            f.write(svg(results))
    except OSError as error:
        print("plot_results: %s: %s" % (target, error), file=sys.stderr)
        return False
    out.write("Plot: %s\n" % os.path.abspath(target))
    return True


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source = argv[1]
    target = argv[2] if len(argv) == 3 else os.path.join(os.path.dirname(source), "results.svg")
    try:
        with open(source) as f:
            results = json.load(f)
    except (OSError, ValueError) as error:
        print("plot_results: %s: %s" % (source, error), file=sys.stderr)
        return 1
    return 0 if write_svg(results, target, sys.stdout) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
