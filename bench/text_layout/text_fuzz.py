#!/usr/bin/env python3
"""Random drawings full of text, drawn the ways a face is drawn, each in a process of
its own, looking for any way to end the process: a panic in librsvg (SIGABRT), a crash
(SIGSEGV, SIGBUS, SIGFPE, SIGILL) or a draw that runs for more than a minute.

Each case is made from its own seed (the run's seed and the case's number), so any
case can be made again alone:

    python3 bench/text_layout/text_fuzz.py --build build/default --seed 1 \\
        --minutes 20 --jobs 6 --findings /tmp/text-findings
    python3 bench/text_layout/text_fuzz.py --build build/default --seed 1 --case 4711 \\
        --write case.svg

The drawings hold text, tspans nested up to 30 deep, tref, textPath and links; sizes
and lengths in every unit, huge, tiny, negative, zero and not numbers; writing modes,
directions and bidi controls; letter and word spacing, baseline shifts, decorations,
stretches, weights and small capitals; empty text, white space kept or not, long text,
combining marks, bidi, CJK, emoji and mathematical letters; transforms with zeros and
with huge and tiny factors; text inside use, symbol, pattern, mask, clipPath, marker
and filters on text; style sheets, style attributes and the font shorthand. Each is
drawn by bench-text_probe (bench/text_layout/text_probe.cpp) one of the raster
module's ways: the whole drawing fitted into a window, a group at window scale, a
group cropped at a scale, a glyph set of one group, or a marker look-up.

Every case that ends the process is written to --findings with what ended it. At the
end the driver prints how many cases it ran, how they ended and the CPU time its
children took.
"""

import argparse
import os
import random
import resource
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

PROBE_IN_BUILD = os.path.join("bench", "bench-text_probe")
HANG = 60  # seconds: a draw that runs longer counts as a hang

FAMILIES = ["Liberation Serif", "Liberation Sans", "Liberation Mono", "DejaVu Sans", "DejaVu Serif",
            "DejaVu Sans Mono", "DejaVu Math TeX Gyre", "serif", "sans-serif", "monospace", "cursive",
            "fantasy", "No Such Family", "", "'DejaVu Sans', serif"]
UNITS = ["", "px", "em", "ex", "%", "pt", "in", "cm", "mm", "pc", "q", "rem", "vw", "ch", "PX", "Em"]
TEXTS = [
    "M", "12:34", "", " ", "   \n\t ", "Hello, world", "0123456789",
    "e\u0301\u0302\u0303\u0304\u0305\u0306\u0307\u0308\u0309\u030a",  # one letter, many marks
    "\u0627\u0644\u0639\u0631\u0628\u064a\u0629 abc \u05e2\u05d1\u05e8\u05d9\u05ea",  # Arabic, Latin, Hebrew
    "\u202e reversed \u202c\u2066isolated\u2069\u200f\u200e",  # bidi controls
    "\u6c34\u6728\u91d1\u571f\u65e5\u6708",  # CJK
    "\U0001F600\U0001F44D\U0001F3FD\u200d\U0001F680",  # emoji with a joiner
    "\U0001D400\U0001D401\U0001D7D8\u2211\u222b",  # mathematical letters
    "\u0e01\u0e34\u0e4a",  # Thai with marks
    "\u200b\u200c\u200d\ufeff",  # zero-width only
    "&amp;&lt;&#x41;&#65;",
    "\ue000\U000F0000",  # private use
]


def number(rng):
    """A number that may be ordinary or anything but: mostly ordinary, so that
    most drawings pass the raster module's checks and reach librsvg."""
    choice = rng.random()
    if choice < 0.55:
        return rng.choice([0, 1, 2, 5, 10, 12, 16, 24, 48, 100, 300, 900])
    if choice < 0.75:
        return round(rng.uniform(-1000, 1000), 3)
    if choice < 0.85:
        return rng.choice([1e-300, 1e-30, 1e-9, 4e-10, 5e-10, 1e-6, 1e-3, 3e-5, 9e-5])
    if choice < 0.93:
        return rng.choice([1e3, 1e4, 3e4, 5e4, 65535, 65536, 1e5, 1e6, 1.9e6, 2.1e6, 1e9, 3e38, 1e39, 1e300])
    if choice < 0.97:
        return -rng.choice([1, 1e3, 1e6, 1e9, 1e300])
    return rng.choice(["NaN", "inf", "-inf", "1e", ".", "+", "1e-", "0x10", "1,5"])


def length(rng):
    value = number(rng)
    if isinstance(value, str):
        return value
    return f"{value!r}{rng.choice(UNITS)}" if rng.random() < 0.5 else f"{value!r}"


def font_size(rng):
    choice = rng.random()
    if choice < 0.2:
        return rng.choice(["larger", "smaller", "xx-large", "medium", "inherit", "initial", "LARGER"])
    if choice < 0.5:  # the sizes the check lets through, and those just past it
        return f"{rng.choice([1, 12, 100, 1000, 10000, 49999, 50000, 50001, 65535, 65536])}"
    return length(rng)


def transform(rng):
    parts = []
    for _ in range(rng.randint(1, 3)):
        kind = rng.random()
        if kind < 0.3:
            parts.append(f"scale({number(rng)!s} {number(rng)!s})" if rng.random() < 0.5 else f"scale({number(rng)!s})")
        elif kind < 0.5:
            parts.append(f"rotate({rng.uniform(-720, 720):.3f})")
        elif kind < 0.6:
            parts.append(f"skewX({rng.choice([0, 45, 89.999, 90, 1e9])})")
        elif kind < 0.8:
            parts.append(f"translate({number(rng)!s} {number(rng)!s})")
        else:
            parts.append("matrix(" + " ".join(str(number(rng)) for _ in range(6)) + ")")
    return " ".join(parts)


def text_properties(rng, into_style):
    """Text properties as presentation attributes, or as one style attribute."""
    pool = [
        ("font-size", font_size),
        ("font-family", lambda r: r.choice(FAMILIES)),
        ("font-weight", lambda r: r.choice(["bold", "100", "900", "bolder", "lighter", "1000", "0"])),
        ("font-style", lambda r: r.choice(["italic", "oblique", "normal"])),
        ("font-stretch", lambda r: r.choice(["ultra-condensed", "ultra-expanded", "wider", "narrower", "50%"])),
        ("font-variant", lambda r: r.choice(["small-caps", "normal"])),
        ("letter-spacing", length),
        ("word-spacing", length),
        ("baseline-shift", lambda r: r.choice(["super", "sub", "baseline", length(r)])),
        ("text-decoration", lambda r: r.choice(["underline", "overline", "line-through",
                                                "underline overline line-through", "none"])),
        ("writing-mode", lambda r: r.choice(["lr", "lr-tb", "rl", "rl-tb", "tb", "tb-rl", "vertical-rl",
                                             "vertical-lr", "horizontal-tb"])),
        ("direction", lambda r: r.choice(["rtl", "ltr"])),
        ("unicode-bidi", lambda r: r.choice(["bidi-override", "embed", "isolate", "isolate-override",
                                             "plaintext", "normal"])),
        ("text-anchor", lambda r: r.choice(["start", "middle", "end"])),
        ("dominant-baseline", lambda r: r.choice(["middle", "hanging", "central"])),
        ("text-rendering", lambda r: r.choice(["optimizeSpeed", "geometricPrecision"])),
        ("stroke-width", length),
        ("stroke", lambda r: r.choice(["#000", "none", "red"])),
        ("paint-order", lambda r: r.choice(["stroke", "markers fill"])),
        ("font", lambda r: f"{r.choice(['', 'italic ', 'bold '])}{font_size(r)}"
                           f"{r.choice(['', '/1.5', '/' + length(r)])} {r.choice(FAMILIES) or 'serif'}"),
        ("opacity", lambda r: r.choice(["0.5", "0", "1"])),
    ]
    chosen = rng.sample(pool, rng.randint(0, 6))
    if into_style:
        return ' style="' + ";".join(f"{name}:{make(rng)}" for name, make in chosen).replace('"', "'") + '"'
    # `font` is no presentation attribute; written as one it tests that it is ignored.
    return "".join(f' {name}="{str(make(rng))}"'.replace("&", "&amp;") for name, make in chosen)


def positions(rng):
    out = ""
    for name in ["x", "y", "dx", "dy", "rotate"]:
        if rng.random() < 0.3:
            count = rng.choice([1, 1, 2, 5])
            out += f' {name}="' + " ".join(str(number(rng)) for _ in range(count)) + '"'
    if rng.random() < 0.05:
        out += f' textLength="{length(rng)}" lengthAdjust="{rng.choice(["spacing", "spacingAndGlyphs"])}"'
    if rng.random() < 0.2:
        out += f' xml:space="{rng.choice(["preserve", "default"])}"'
    if rng.random() < 0.1:
        out += f' xml:lang="{rng.choice(["ar", "he", "ja", "en-US", "x-nonsense", ""])}"'
    return out


def content(rng):
    choice = rng.random()
    if choice < 0.7:
        return rng.choice(TEXTS)
    if choice < 0.85:
        return rng.choice(TEXTS) * rng.choice([10, 100, 1000])
    if choice < 0.95:
        return "M" + "\u0301" * rng.choice([100, 1000, 5000])
    return "".join(chr(rng.choice([0x41, 0x627, 0x5d0, 0x6c34, 0x301, 0x202e, 0x2069, 0x20])) for _ in range(200))


def text_run(rng, depth):
    """Character data, or a tspan, link or tref around more of it."""
    if depth > 30 or rng.random() < 0.5:
        return content(rng)
    kind = rng.random()
    inner = "".join(text_run(rng, depth + 1) for _ in range(rng.randint(1, 2)))
    properties = text_properties(rng, rng.random() < 0.3) + positions(rng)
    if kind < 0.7:
        return f"<tspan{properties}>{inner}</tspan>"
    if kind < 0.85:
        return f'<a href="#x"{properties}>{inner}</a>'
    return f'<tref xlink:href="#src"{properties}/>'


def text_element(rng, text_id):
    body = "".join(text_run(rng, 0) for _ in range(rng.randint(1, 3)))
    properties = text_properties(rng, rng.random() < 0.3) + positions(rng)
    if rng.random() < 0.1:
        body = f'<textPath xlink:href="#path" startOffset="{length(rng)}">{body}</textPath>'
    filter_ = ' filter="url(#blur)"' if rng.random() < 0.1 else ""
    return f'<text id="{text_id}"{properties}{filter_}>{body}</text>'


def wrapped(rng, element, depth=0):
    """The element inside groups, uses and the elements that draw their content elsewhere."""
    if depth > 3 or rng.random() < 0.4:
        return element, ""
    kind = rng.random()
    group = f'<g transform="{transform(rng)}"{text_properties(rng, rng.random() < 0.5)}>'
    inner, defs = wrapped(rng, element, depth + 1)
    if kind < 0.4:
        return group + inner + "</g>", defs
    n = rng.randrange(10 ** 9)
    if kind < 0.55:
        return f'<use xlink:href="#u{n}"{text_properties(rng, False)} transform="{transform(rng)}"/>', \
            defs + f'<g id="u{n}">{inner}</g>'
    if kind < 0.65:
        return f'<use xlink:href="#y{n}" width="{length(rng)}" height="{length(rng)}"/>', \
            defs + f'<symbol id="y{n}" viewBox="0 0 {number(rng)} {number(rng)}">{inner}</symbol>'
    if kind < 0.75:
        return f'<rect width="900" height="900" fill="url(#p{n})"/>', \
            defs + (f'<pattern id="p{n}" width="{length(rng)}" height="{length(rng)}" '
                    f'patternUnits="userSpaceOnUse" patternTransform="{transform(rng)}">{inner}</pattern>')
    if kind < 0.85:
        return f'<rect width="900" height="900" mask="url(#k{n})"/>', defs + f'<mask id="k{n}">{inner}</mask>'
    if kind < 0.93:
        return f'<rect width="900" height="900" clip-path="url(#c{n})"/>', \
            defs + f'<clipPath id="c{n}">{inner}</clipPath>'
    return f'<path d="M10 10 L500 500 L800 100" marker-mid="url(#m{n})"/>', \
        defs + (f'<marker id="m{n}" markerWidth="{length(rng)}" markerHeight="{length(rng)}" '
                f'markerUnits="{rng.choice(["strokeWidth", "userSpaceOnUse"])}">{inner}</marker>')


def style_sheet(rng):
    if rng.random() < 0.6:
        return ""
    rules = []
    for _ in range(rng.randint(1, 4)):
        selector = rng.choice(["text", "tspan", "*", "g", ".c", "#t0", "g > text", "text:first-child", "svg text"])
        declarations = ";".join(f"{name}:{make(rng)}" for name, make in [
            ("font-size", font_size), ("letter-spacing", length), ("writing-mode", lambda r: "tb"),
            ("font", lambda r: f"{font_size(r)} serif")][:rng.randint(1, 4)])
        rules.append(f"{selector}{{{declarations}}}")
    return "<style>" + "\n".join(rules).replace("<", " ").replace("&", " ") + "</style>"


def drawing(seed, case):
    rng = random.Random(f"{seed}-{case}")
    width = rng.choice(["900", "1", "1e-3", "1e6", "100", "50000"])
    view_box = rng.choice(["0 0 900 900", "0 0 1 1", "0 0 1e-6 1e-6", "0 0 1e7 1e7", "-450 -450 900 900", None])
    root = (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{width}" height="{width}"' + (f' viewBox="{view_box}"' if view_box else "") + ">")
    parts, defs = [], ""
    for index in range(rng.randint(1, 4)):
        element, more = wrapped(rng, text_element(rng, f"t{index}"))
        parts.append(f'<g id="g{index}" transform="{transform(rng) if rng.random() < 0.5 else "translate(0 0)"}">'
                     f"{element}</g>")
        defs += more
    sources = ('<defs><text id="src">tref <tspan>source</tspan></text><path id="path" d="M0 450 C300 0 600 900 900 450"/>'
               '<filter id="blur"><feGaussianBlur stdDeviation="3"/></filter></defs>')
    text = root + style_sheet(rng) + sources + "<defs>" + defs + "</defs>" + "".join(parts) + "</svg>"
    group = f"g{rng.randrange(len(parts))}"
    way = rng.choice(["fit", "fit", "window", "cropped", "set", "markers"])
    if way == "fit":
        side = str(rng.choice([1, 64, 900, 4000]))
        arguments = [side, side]
    elif way == "window":
        side = str(rng.choice([64, 900, 2000]))
        arguments = [group, side, side]
    elif way in ("cropped", "set"):
        arguments = [group, repr(rng.choice([1e-3, 0.1, 1.0, 4.0]))]
    else:
        arguments = [group]
    return text, way, arguments


def run(probe, folder, seed, case):
    """(case, outcome, what it printed last) of one case."""
    text, way, arguments = drawing(seed, case)
    path = os.path.join(folder, f"case-{seed}-{case}.svg")
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    limits = lambda: resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))  # noqa: E731
    process = subprocess.Popen([probe, way, path, *arguments], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               start_new_session=True, preexec_fn=limits,
                               env={**os.environ, "RUST_BACKTRACE": "0"})
    timer = threading.Timer(HANG, lambda: os.killpg(process.pid, signal.SIGKILL))
    started = time.monotonic()
    timer.start()
    try:
        _, errors = process.communicate()
    finally:
        timer.cancel()
    os.remove(path)
    status = process.returncode
    if status in (0, 2):
        return case, "ended" if status == 0 else "refused", ""
    last = errors.decode(errors="replace").strip().splitlines()[-3:]
    if status == -signal.SIGKILL and time.monotonic() - started >= HANG:
        return case, "hang", ""
    name = signal.Signals(-status).name if status < 0 else f"status {status}"
    return case, name, " / ".join(last)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="build folder holding bench/bench-text_probe")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--findings", default="/tmp/text-findings")
    parser.add_argument("--case", type=int, help="only make this case")
    parser.add_argument("--write", help="with --case: write the drawing here and print the way")
    arguments = parser.parse_args()
    if arguments.case is not None:
        text, way, way_arguments = drawing(arguments.seed, arguments.case)
        if arguments.write:
            with open(arguments.write, "w", encoding="utf-8") as file:
                file.write(text)
        print(way, *way_arguments)
        return
    probe = os.path.join(arguments.build, PROBE_IN_BUILD)
    os.makedirs(arguments.findings, exist_ok=True)
    counts = {}
    deadline = time.monotonic() + arguments.minutes * 60
    with tempfile.TemporaryDirectory() as folder, ThreadPoolExecutor(arguments.jobs) as pool:
        next_case = 0
        running = set()
        while running or time.monotonic() < deadline:
            while time.monotonic() < deadline and len(running) < arguments.jobs * 2:
                running.add(pool.submit(run, probe, folder, arguments.seed, next_case))
                next_case += 1
            done = [job for job in running if job.done()]
            if not done:
                time.sleep(0.05)
                continue
            for job in done:
                running.remove(job)
                case, outcome, last = job.result()
                counts[outcome] = counts.get(outcome, 0) + 1
                if outcome in ("ended", "refused"):
                    continue
                text, way, way_arguments = drawing(arguments.seed, case)
                stem = os.path.join(arguments.findings, f"{outcome}-{arguments.seed}-{case}")
                with open(stem + ".svg", "w", encoding="utf-8") as file:
                    file.write(text)
                with open(stem + ".txt", "w", encoding="utf-8") as file:
                    file.write(f"{way} {' '.join(way_arguments)}\n{last}\n")
                print(f"case {case}: {outcome} ({way}): {last}", flush=True)
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(f"seed {arguments.seed}: {sum(counts.values())} cases, "
          + ", ".join(f"{outcome} {count}" for outcome, count in sorted(counts.items()))
          + f"; CPU of the cases {children.ru_utime + children.ru_stime:.0f} s")


if __name__ == "__main__":
    main()
