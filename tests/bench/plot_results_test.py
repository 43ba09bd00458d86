"""The bench's plot: a picture of whatever figures a run has, every median inside its range."""

import os
import sys
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "bench", "frame"))
import plot_results  # noqa: E402

SVG = "{http://www.w3.org/2000/svg}"


def frame_row(width, lights, ratios, ported):
    return {"width": width, "height": width * 3 // 4, "lights": lights, "runs": len(ratios),
            "ratios": ratios, "ratio_median": sorted(ratios)[len(ratios) // 2] if ratios else None,
            "port_program_ratios": ported,
            "port_program_ratio_median": sorted(ported)[len(ported) // 2] if ported else None}


FULL = {"date": "2027-01-04 15:00", "machine": {"cpu": "a CPU", "cores": 2},
        "frames": [frame_row(320, 1, [0.96, 0.99, 1.01], [1.0, 1.01, 1.02]),
                   frame_row(640, 4, [0.98, 1.0, 1.03], [0.99, 1.0, 1.01])],
        "wine": [{"width": 640, "height": 480, "lights": 4, "runs": 2, "wine_version": "wine-8.0",
                  "wine": {"i686": {"ratios": [0.5, 0.6], "ratio_median": 0.55},
                           "x86_64": {"ratios": [0.8, 0.9], "ratio_median": 0.85}}}]}
# A --quick run: one run, no ratios where a path failed, no Wine rows.
QUICK = {"date": "2027-01-04 15:01", "machine": {},
         "frames": [frame_row(320, 1, [], []), frame_row(640, 4, [1.02], [])]}


class Plot(unittest.TestCase):
    def picture(self, results):
        return ElementTree.fromstring(plot_results.svg(results))

    def test_every_row_and_median_is_drawn(self):
        for results, labels, medians in (
                (FULL, ["320 x 240, 1 light, 3 runs", "640 x 480, 4 lights, 3 runs",
                        "640 x 480, 4 lights, 2 runs"], 6),
                (QUICK, ["320 x 240, 1 light, 0 runs", "640 x 480, 4 lights, 1 run"], 1),
                ({"machine": {}}, [], 0)):
            root = self.picture(results)
            words = [t.text for t in root.iter(SVG + "text")]
            for label in labels:
                self.assertIn(label, words)
            self.assertEqual(len([c for c in root.iter(SVG + "circle")
                                  if c.get("r") == "4"]) - self.legend_dots(results), medians)

    def legend_dots(self, results):
        series = set()
        for title, rows in (plot_results.frame_panel(results), plot_results.wine_panel(results)):
            series |= {name for _, s in rows for name, *_ in s}
        return len(series)

    def test_medians_lie_on_their_ranges(self):
        root = self.picture(FULL)
        bars = [(float(l.get("x1")), float(l.get("x2")), float(l.get("y1")))
                for l in root.iter(SVG + "line")
                if l.get("stroke-width") == "2" and l.get("y1") == l.get("y2")]
        for dot in root.iter(SVG + "circle"):
            x, y = float(dot.get("cx")), float(dot.get("cy"))
            on = [b for b in bars if abs(b[2] - y) < 0.01 and b[0] - 0.01 <= x <= b[1] + 0.01]
            self.assertTrue(on, "a median at %.1f, %.1f lies on no range" % (x, y))


if __name__ == "__main__":
    unittest.main()
