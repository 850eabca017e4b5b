#!/usr/bin/env python3
"""Where librsvg's text layout aborts or runs for minutes, drawing one text in a
process of its own. Three parts (--part):

  sizes  the smallest font size, in user units, at which drawing one text ends the
         process, for each way of drawing it, each total scale, font and text
         feature (below);
  empty  the scales, in device pixels per user unit, at which a piece of text that
         librsvg lays out empty ends the process, for each font size and text;
  slow   how long drawing 200 letters takes as their size on the device grows, in
         user spaces rotated, sheared or stretched along one axis.

Every case is a drawing of 900 x 900 user units holding one text in a group
(id "g") under `scale(S)`, drawn once by bench-text_probe (bench/text_layout/
text_probe.cpp) in a process of its own: a panic in librsvg cannot cross its C
interface and ends the process with SIGABRT. For each case the driver walks a
grid of font sizes (16 a decade from 100 to 10^8 user units), then narrows the
step between the last size drawn and the first that aborts to 0.2 %, and
reports that first size, and how many sizes above it were drawn all the same
(the boundary is not a clean one: past the size where Pango's font size
saturates, whether the layout overflows depends on the scale).

    python3 bench/text_layout/text_boundary.py --build build/default [--jobs 6] \\
        [--part sizes|empty|slow] [--only NAME-SUBSTRING]

The ways of drawing are the raster module's: `librsvg` (librsvg alone, the whole
drawing under a plain scale, with the program's fonts), `fit` (render_svg_to_fit
into a window of W x W pixels: 900 user units to W pixels), `window`
(render_group_at_window_scale), `cropped` (render_group_cropped at a scale),
`set` (render_groups_cropped) and `markers` (locate_markers). With the check
that refuses such text in place, the raster module's ways report "refused"
instead of aborting; the `librsvg` way still shows librsvg's own boundary.
"""

import argparse
import math
import os
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from figures import run_killable  # noqa: E402

PROBE_IN_BUILD = os.path.join("bench", "bench-text_probe")
TIMEOUT = 120


def drawing(size, scale=1.0, family="Liberation Serif", text="M", text_attributes="", inner=None, style=""):
    """A drawing with one text at `size` user units (unless `inner` writes the text itself)."""
    body = inner(size) if inner else (
        f'<text x="10" y="600" font-family="{family}" font-size="{size!r}" {text_attributes}>{text}</text>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="900" height="900" viewBox="0 0 900 900">{style}'
            f'<g id="g" transform="scale({scale!r})">{body}</g></svg>')


def units(unit_value):
    """A text whose font size is written in another unit, `unit_value(size)` giving the value."""
    return lambda size: (f'<text x="10" y="600" font-family="Liberation Serif" '
                         f'font-size="{unit_value(size)}">M</text>')


# name -> (keyword arguments of `drawing`)
FEATURES = {
    "plain": {},
    "vertical (writing-mode tb)": {"text_attributes": 'writing-mode="tb"'},
    "vertical-rl": {"text_attributes": 'style="writing-mode:vertical-rl"'},
    "letter-spacing 0.5em": {"text_attributes": 'letter-spacing="0.5em"', "text": "MMMM"},
    "baseline-shift super": {"text_attributes": 'baseline-shift="super"'},
    "font-stretch ultra-expanded": {"text_attributes": 'font-stretch="ultra-expanded"'},
    "text-decoration underline overline line-through":
        {"text_attributes": 'text-decoration="underline overline line-through"'},
    "bold italic small-caps":
        {"text_attributes": 'font-weight="bold" font-style="italic" font-variant="small-caps"'},
    "direction rtl, bidi-override": {"text_attributes": 'direction="rtl" unicode-bidi="bidi-override"'},
    "long text (2,000 letters)": {"text": "Mi" * 1000},
    "empty text, spaces kept": {"text": " ", "text_attributes": 'xml:space="preserve"'},
    "fallback letters (math, Arabic, CJK, combining)": {"text": "M&#x1D400;&#x0628;&#x6C34;e&#x0301;&#x20DD;"},
    "tspan": {"inner": lambda size: f'<text x="10" y="600"><tspan font-size="{size!r}">M</tspan></text>'},
    "textPath": {"inner": lambda size: (
        f'<path id="p" d="M10 600 H 890"/><text font-size="{size!r}">'
        f'<textPath xlink:href="#p">M</textPath></text>')},
    "tref": {"inner": lambda size: (
        f'<defs><text id="src">M</text></defs><text x="10" y="600">'
        f'<tref xlink:href="#src" font-size="{size!r}"/></text>')},
    "unit pt": {"inner": units(lambda size: f"{size * 0.75!r}pt")},
    "unit in": {"inner": units(lambda size: f"{size / 96!r}in")},
    "unit em of 12": {"inner": units(lambda size: f"{size / 12!r}em")},
    "unit % of 12": {"inner": units(lambda size: f"{size / 12 * 100!r}%")},
    "font shorthand": {"inner": lambda size: f'<text x="10" y="600" style="font: bold {size!r}px serif">M</text>'},
    "style sheet": {"style": "<style>.t{{font-size:{size!r}px}}</style>",
                    "inner": lambda size: '<text class="t" x="10" y="600">M</text>'},
}

FAMILIES = ["Liberation Serif", "Liberation Sans", "Liberation Mono", "DejaVu Sans", "DejaVu Serif",
            "DejaVu Sans Mono", "DejaVu Math TeX Gyre", "serif", "sans-serif", "monospace", "No Such Family"]

# Total scales from user units to pixels, librsvg alone.
SCALES = [1e-9, 1e-6, 1e-3, 0.1, 1.0, 10.0, 1e3, 1e6]


def cases():
    """(name, way, arguments after the file, drawing keyword arguments) of every case."""
    for scale in SCALES:
        for family in FAMILIES:
            yield (f"librsvg, {family}, scale {scale:g}", "librsvg", [repr(scale)],
                   {"family": family})
    for feature, options in FEATURES.items():
        for scale in [1e-3, 1.0]:
            yield (f"librsvg, {feature}, scale {scale:g}", "librsvg", [repr(scale)], {**options})
    # The raster module's ways, the text at the group's scale 1: the total scale
    # is then the window's (W / 900) or the crop's.
    for window in [9, 90, 900, 9000, 32767]:
        yield (f"fit, window {window}", "fit", [str(window), str(window)], {})
        yield (f"window group, window {window}", "window", ["g", str(window), str(window)], {})
    for scale in [0.001, 0.1, 1.0, 4.0]:
        yield (f"cropped group, scale {scale:g}", "cropped", ["g", repr(scale)], {})
        yield (f"glyph set, scale {scale:g}", "set", ["g", repr(scale)], {})
    yield ("markers", "markers", ["g"], {})
    for scale in [1e-6, 1e-3, 1e3]:
        yield (f"fit, window 900, group scale {scale:g}", "fit", ["900", "900"], {"scale": scale})


def outcome(probe, folder, index, way, arguments, options, size):
    """'drawn', 'refused', 'abort' or 'other <status>' of one size."""
    options = dict(options)
    if "style" in options:
        options["style"] = options["style"].format(size=size)
    path = os.path.join(folder, f"case-{index}-{os.getpid()}-{threading.get_ident()}-{size!r}.svg")
    with open(path, "w", encoding="utf-8") as file:
        file.write(drawing(size, **options))
    try:
        status, _ = run_killable([probe, way, path, *arguments], TIMEOUT,
                                 env={**os.environ, "RUST_BACKTRACE": "0"})
    finally:
        os.remove(path)
    if status == 0:
        return "drawn"
    if status == 2:
        return "refused"
    if status in (-6, 134):
        return "abort"
    return f"other {status}"


def boundary(probe, folder, index, case):
    name, way, arguments, options = case
    grid = [10 ** (2 + i / 16) for i in range(6 * 16 + 1)]
    results = [outcome(probe, folder, index, way, arguments, options, size) for size in grid]
    kinds = sorted(set(results))
    aborts = [i for i, result in enumerate(results) if result == "abort"]
    if not aborts:
        return name, None, 0, kinds
    first = aborts[0]
    drawn_above = sum(1 for result in results[first:] if result != "abort")
    low, high = (grid[first - 1], grid[first]) if first > 0 else (0.0, grid[0])
    while high / max(low, 1e-300) > 1.002:
        middle = math.sqrt(low * high) if low > 0 else high / 2
        if outcome(probe, folder, index, way, arguments, options, middle) == "abort":
            high = middle
        else:
            low = middle
    return name, high, drawn_above, kinds


# Bodies of text that librsvg lays out empty (and one it does not, to compare).
EMPTY = {
    "a lone space": "<text font-size=\"{size}\"> </text>",
    "a line break between two tspans": "<text font-size=\"{size}\"><tspan>A</tspan>\n<tspan>B</tspan></text>",
    "a no-break space": "<text font-size=\"{size}\">&#xA0;</text>",
    "vertical, a lone space": "<text font-size=\"{size}\" writing-mode=\"tb\"> </text>",
    "a zero-width space (not empty)": "<text font-size=\"{size}\">&#x200B;</text>",
}


def empty_band(probe, folder, body, size, transform):
    """The lowest and highest scale (10^-2 .. 10^12, 4 a decade, then narrowed)
    at which the body aborts, or None."""
    def aborts(scale):
        inner = f'<g transform="{transform.format(s=repr(scale))}">{body.format(size=size)}</g>'
        return outcome(probe, folder, 0, "librsvg", ["1"], {"inner": lambda _: inner}, scale) == "abort"
    grid = [10 ** (i / 4) for i in range(-8, 49)]
    results = [aborts(scale) for scale in grid]
    hits = [i for i, hit in enumerate(results) if hit]
    if not hits:
        return None

    def edge(low, high, low_aborts):
        while high / low > 1.001:
            middle = math.sqrt(low * high)
            if aborts(middle) == low_aborts:
                low = middle
            else:
                high = middle
        return high if not low_aborts else low
    first, last = hits[0], hits[-1]
    lowest = edge(grid[first - 1], grid[first], False) if first > 0 else grid[0]
    highest = edge(grid[last], grid[last + 1], True) if last + 1 < len(grid) else grid[-1]
    return lowest, highest, len(hits) == last - first + 1


def run_empty(probe, folder, jobs, only):
    print("| text | font size | transform | aborts from (px per unit) | to | one band |")
    print("|---|---|---|---|---|---|")
    cases = [(name, body, size, transform) for name, body in EMPTY.items() for size in ["0.001", "12", "1000"]
             for transform in ["scale({s})", "rotate(33) scale({s})", "scale(1 {s})", "scale({s} 1)"]
             if only in name and (size == "12" or transform == "scale({s})")]
    with ThreadPoolExecutor(jobs) as pool:
        found = list(pool.map(lambda c: empty_band(probe, folder, c[1], c[2], c[3]), cases))
    for (name, _, size, transform), band in zip(cases, found):
        shown = transform.format(s="s")
        if band is None:
            print(f"| {name} | {size} | {shown} | none | | |")
        else:
            print(f"| {name} | {size} | {shown} | {band[0]:.4g} | {band[1]:.4g} | {'yes' if band[2] else 'no'} |")


SLOW_TEXT = "Hello, world! 0123456789 " * 8  # 200 letters


def run_slow(probe, folder, jobs, only):
    """Seconds to draw 200 letters (librsvg alone), by the font's size on the device."""
    rows = []
    for font_size in [1000, 10000]:
        for transform in ["scale({s})", "rotate(33) scale({s})", "rotate(33) scale({s} 1)", "skewX(60) scale({s})"]:
            for device in [65536, 131072, 262144, 524288, 1048576, 4194304, 16777216, 1e8]:
                rows.append((font_size, transform, device))
    rows = [row for row in rows if only in row[1]]

    def timed(row):
        font_size, transform, device = row
        scale = device / font_size
        inner = (f'<g transform="{transform.format(s=repr(scale))}"><text y="800" font-size="{font_size}">'
                 f"{SLOW_TEXT}</text></g>")
        started = time.monotonic()
        result = outcome(probe, folder, 0, "librsvg", ["1"], {"inner": lambda _: inner}, device)
        return time.monotonic() - started, result
    with ThreadPoolExecutor(jobs) as pool:
        found = list(pool.map(timed, rows))
    print("| font size (user units) | transform | size on the device (px) | seconds | outcome |")
    print("|---|---|---|---|---|")
    for (font_size, transform, device), (seconds, result) in zip(rows, found):
        print(f"| {font_size} | {transform.format(s='s')} | {device:g} | {seconds:.1f} | {result} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="build folder holding bench/bench-text_probe")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--only", default="", help="only the cases whose name holds this text")
    parser.add_argument("--folder", default="/tmp", help="where the drawings are written for a moment")
    parser.add_argument("--part", choices=["sizes", "empty", "slow"], default="sizes")
    arguments = parser.parse_args()
    probe = os.path.join(arguments.build, PROBE_IN_BUILD)
    if arguments.part == "empty":
        return run_empty(probe, arguments.folder, arguments.jobs, arguments.only)
    if arguments.part == "slow":
        return run_slow(probe, arguments.folder, arguments.jobs, arguments.only)
    chosen = [case for case in cases() if arguments.only in case[0]]
    print("| case | first size that aborts (user units) | grid sizes above it drawn | outcomes seen |")
    print("|---|---|---|---|")
    with ThreadPoolExecutor(arguments.jobs) as pool:
        jobs = [pool.submit(boundary, probe, arguments.folder, index, case) for index, case in enumerate(chosen)]
        for job in jobs:
            name, first, drawn_above, kinds = job.result()
            shown = f"{first:.4g}" if first is not None else "none up to 1e8"
            print(f"| {name} | {shown} | {drawn_above} | {', '.join(kinds)} |", flush=True)


if __name__ == "__main__":
    main()
