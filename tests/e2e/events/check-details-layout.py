#!/usr/bin/env python3
"""Reads the dumps hub-details.txt leaves and checks where the hub's parts stand with the details
panel shut, moving and open: the tiles, the image grid and the header's lower edge go down by the
panel's height, the grid shows four rows shut and three open, and nothing in the grid lies over
the panel or the tiles.  usage: check-details-layout.py ARTIFACT_DIR"""
import json
import os
import sys

TILES = ("Photos", "Photobook", "GoPro Photos")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def load(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return json.load(f)


def top(r):
    return r["y"] + r["h"]


def overlaps(a, b, slack=0.5):
    return (a["x"] < b["x"] + b["w"] - slack and b["x"] < a["x"] + a["w"] - slack and
            a["y"] < top(b) - slack and b["y"] < top(a) - slack)


class Screen:
    def __init__(self, nodes):
        self.nodes = nodes
        self.width, self.height = nodes[0]["rect"]["w"], nodes[0]["rect"]["h"]

    def label(self, start):
        found = [n for n in self.nodes if n["kind"] == "Label" and n["text"].startswith(start)]
        return found[0] if found else None

    def grid(self):
        """The event grid's rectangle and its cells' rectangles."""
        for i, node in enumerate(self.nodes):
            if node["kind"] != "ReorderList":
                continue
            cells, clip_depth = [], None
            for inner in self.nodes[i + 1:]:
                if inner["depth"] <= node["depth"]:
                    break
                if inner["kind"] == "ClippingNode" and clip_depth is None:
                    clip_depth = inner["depth"]
                elif clip_depth is not None and inner["depth"] == clip_depth + 1 and inner["kind"] == "Button":
                    cells.append(inner["rect"])
            return node["rect"], cells
        return None, []

    def rows_shown(self):
        grid, cells = self.grid()
        inside = [c for c in cells if c["y"] >= grid["y"] - 0.5 and top(c) <= top(grid) + 0.5]
        return len({round(c["y"]) for c in inside})

    def header_line(self):
        lines = [n["rect"] for n in self.nodes
                 if n["kind"] == "Sprite" and n["rect"]["w"] >= self.width - 1 and n["rect"]["h"] < 0.01 * self.height]
        return lines[0] if lines else None

    def panel(self):
        description = self.label("Description:")
        if not description:
            return None
        around = [n["rect"] for n in self.nodes if n["kind"] == "Button" and n["rect"]["w"] >= self.width - 1
                  and n["rect"]["y"] <= description["rect"]["y"] and top(n["rect"]) >= top(description["rect"])]
        return around[0] if around else None


def main(folder):
    shut = Screen(load(folder, "details-shut.json"))
    moving = Screen(load(folder, "details-moving.json"))
    opened = Screen(load(folder, "details-open.json"))
    again = Screen(load(folder, "details-shut-again.json"))
    size = "%dx%d" % (shut.width, shut.height)

    panel = opened.panel()
    if not check(panel is not None, "no details panel around the description when open"):
        return
    drop = panel["h"]
    check(shut.rows_shown() == 4, "shut: the grid shows %d rows, not 4" % shut.rows_shown())
    check(opened.rows_shown() == 3, "open: the grid shows %d rows, not 3" % opened.rows_shown())
    check(again.rows_shown() == 4, "shut again: the grid shows %d rows, not 4" % again.rows_shown())

    def moved(before, after, what):
        return check(abs((before - after) - drop) <= 1.0,
                     "%s moved down by %.1f, not by the panel's %.1f" % (what, before - after, drop))

    for name in TILES:
        a, b, m, c = (s.label(name) for s in (shut, opened, moving, again))
        if not check(a and b and m and c, "tile %s missing" % name):
            continue
        moved(a["rect"]["y"], b["rect"]["y"], "tile " + name)
        part = (a["rect"]["y"] - m["rect"]["y"]) / drop
        check(0.2 < part < 0.8, "tile %s after 0.15 s has gone %.2f of the way (the move lasts 0.3 s)" % (name, part))
        check(abs(c["rect"]["y"] - a["rect"]["y"]) <= 0.5, "tile %s not back in place when shut" % name)
        check(top(b["rect"]) <= panel["y"] + 0.5, "tile %s reaches into the panel" % name)
    grid_shut, _ = shut.grid()
    grid_open, cells_open = opened.grid()
    grid_again, _ = again.grid()
    moved(top(grid_shut), top(grid_open), "the grid's top")
    check(abs(top(grid_again) - top(grid_shut)) <= 0.5 and abs(grid_again["h"] - grid_shut["h"]) <= 0.5,
          "the grid is not back in place when shut")
    check(grid_open["y"] >= 0.052 * opened.height - 0.5, "open: the grid runs under the navigation bar")
    line_shut, line_open = shut.header_line(), opened.header_line()
    if check(line_shut and line_open, "the header's lower edge is missing"):
        moved(line_shut["y"], line_open["y"], "the header's lower edge")
    tile_rects = [opened.label(name)["rect"] for name in TILES]
    for cell in cells_open:
        if cell["y"] >= grid_open["y"] - 0.5 and top(cell) <= top(grid_open) + 0.5:
            check(not overlaps(cell, panel), "open: a grid cell at y %.0f lies over the panel" % cell["y"])
            for tile in tile_rects:
                check(not overlaps(cell, tile), "open: a grid cell at y %.0f lies over a tile" % cell["y"])
    for start in ("Description:", "Where:"):
        label = opened.label(start)
        if check(label is not None, "no %s line" % start):
            check(label["text"].endswith("\u2026"), "%r is too long for its line but does not end in an ellipsis"
                  % label["text"])
    print("%s: %s" % (size, "ok" if not failures else "%d failures" % len(failures)))


if __name__ == "__main__":
    main(sys.argv[1])
    for failure in failures:
        print("FAILED:", failure)
    sys.exit(1 if failures else 0)
