#!/usr/bin/env python3
"""Marker points of two builds compared bit for bit, and marker resolution timed.

check: every element id of every drawing given, resolved by both builds'
bench-marker_points (each drawing in a process of its own, every id in one call
as a face's construction resolves its markers), compared by the exact bits of
both coordinates. A drawing whose call does not end within --timeout seconds is
asked for again one id at a time, each with that limit, so that the ids that
hang are told apart from the rest. Gzipped drawings (.svgz) are unpacked first.

  bench/marker_points/marker_points_bench.py check --build before=/path/to/main/build \\
      --build after=build/default core/tests/data windows/src/builtin_face/pellax.svg \\
      /usr/share/carddecks /usr/share/ktuberling/pics /usr/share/kmahjongglib

time: the marker resolution of small faces, one for each thing that makes
librsvg's measuring costly, written into a temporary folder (--keep FOLDER keeps
them there), and of any --face FILE:ID[,ID...] given: each run a process of its
own, killed after --timeout seconds (a run killed is shown as "> N s"), builds
interleaved and their order alternating from round to round. Reports the time
that locate_markers took (median (min-max, runs)), the peak resident set of the
process and the points found.

  bench/marker_points/marker_points_bench.py time --build before=/path/to/main/build \\
      --build after=build/default --runs 5 \\
      --face ../shared/fixtures/pivot-marker-with-a-costly-filter.svg:axle
"""

import argparse
import collections
import gzip
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from figures import number, split_spec, summary  # noqa: E402

PROGRAM = os.path.join("bench", "bench-marker_points")


def program_of(path):
    program = path if os.path.isfile(path) else os.path.join(path, PROGRAM)
    if not os.path.isfile(program):
        sys.exit(f"no {PROGRAM} in {path}")
    return program


def run(command, timeout):
    """Runs a command in a session of its own, killed with all it started after `timeout` seconds:
    (exit status or None when killed, standard output, peak resident set in MiB, seconds)."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    killed = threading.Event()

    def kill():
        killed.set()
        os.killpg(process.pid, signal.SIGKILL)

    timer = threading.Timer(timeout, kill)
    timer.start()
    try:
        output = process.stdout.read()
        _, status, usage = os.wait4(process.pid, 0)
    finally:
        timer.cancel()
        process.stdout.close()
    process.returncode = os.waitstatus_to_exitcode(status)
    seconds = time.monotonic() - start
    return (None if killed.is_set() else process.returncode), output.decode(errors="replace"), \
        usage.ru_maxrss / 1024.0, seconds


def parse_points(output):
    """{id: (x, y) as hexadecimal texts, or "none"}, and the drawing's error if any."""
    points, error = {}, None
    for line in output.splitlines():
        fields = line.split("\t")
        if fields[0] == "error" and len(fields) == 2:
            error = fields[1]
        elif fields[0] == "ms":
            continue
        elif len(fields) == 3:
            points[fields[0]] = (fields[1], fields[2])
        elif len(fields) == 2 and fields[1] == "none":
            points[fields[0]] = "none"
    return points, error


# ---- check ----

def drawings_of(paths):
    found = []
    for path in paths:
        if os.path.isdir(path):
            for folder, _, files in os.walk(path):
                found += [os.path.join(folder, f) for f in files if f.endswith((".svg", ".svgz"))]
        else:
            found.append(path)
    return sorted(found)


def unpacked(path, folder):
    if not path.endswith(".svgz"):
        return path
    target = os.path.join(folder, path.replace(os.sep, "_") + ".svg")
    with gzip.open(path, "rb") as source, open(target, "wb") as out:
        out.write(source.read())
    return target


def points_of(program, drawing, timeout):
    """{id: point, "none" or "did not end"}, and the drawing's error if any."""
    code, output, _, _ = run([program, drawing], timeout)
    if code is not None:
        if code != 0:
            return {}, f"exit {code}"
        return parse_points(output)
    # Hung: each id alone.
    points = {}
    for drawing_id in element_ids_of(drawing):
        code, output, _, _ = run([program, drawing, "--id", drawing_id], timeout)
        if code is None:
            points[drawing_id] = f"did not end in {timeout} s"
        else:
            points.update(parse_points(output)[0])
    return points, None


def element_ids_of(drawing):
    """The ids that bench-marker_points resolves: read here with the same rule, as the program that
    hangs cannot tell them (elements outside metadata blocks, each id once, in document order)."""
    import xml.parsers.expat
    ids, seen, skip = [], set(), [0]
    parser = xml.parsers.expat.ParserCreate(namespace_separator=" ")

    def start(name, attributes):
        local = name.split(" ")[-1]
        if skip[0] or local in ("metadata", "horavelle"):
            skip[0] += 1
            return
        value = attributes.get("id")
        if value is not None and value not in seen:
            seen.add(value)
            ids.append(value)

    def end(_):
        if skip[0]:
            skip[0] -= 1

    parser.StartElementHandler = start
    parser.EndElementHandler = end
    with open(drawing, "rb") as text:
        parser.ParseFile(text)
    return ids


def check(args):
    if len(args.build) != 2:
        sys.exit("check compares two builds: give --build twice")
    (before_name, before), (after_name, after) = [split_spec(spec, "--build") for spec in args.build]
    before, after = program_of(before), program_of(after)
    totals = collections.Counter()
    differences = []
    with tempfile.TemporaryDirectory() as folder:
        for path in drawings_of(args.drawings):
            drawing = unpacked(path, folder)
            old, old_error = points_of(before, drawing, args.timeout)
            new, new_error = points_of(after, drawing, args.timeout)
            totals["drawings"] += 1
            if old_error or new_error:
                print(f"{path}: {before_name}: {old_error or 'parsed'}; {after_name}: {new_error or 'parsed'}",
                      file=sys.stderr)
                if old_error != new_error:
                    differences.append((path, "(drawing)", old_error, new_error))
                totals["drawings refused by both" if old_error and new_error else "drawings refused by one"] += 1
                continue
            same = 0
            for drawing_id in sorted(set(old) | set(new), key=lambda i: (i not in old, i)):
                a, b = old.get(drawing_id, "missing"), new.get(drawing_id, "missing")
                totals["ids"] += 1
                if a == b:
                    same += 1
                    totals["identical"] += 1
                    totals["identical, no point" if a == "none" else "identical, a point"] += 1
                else:
                    differences.append((path, drawing_id, a, b))
                    if isinstance(a, str) and a.startswith("did not end"):
                        totals[f"{before_name} did not end"] += 1
            print(f"{path}: {len(old | new)} ids, {same} identical", file=sys.stderr)

    print("| figure | count |")
    print("|---|---|")
    for key in ("drawings", "drawings refused by both", "drawings refused by one", "ids", "identical",
                "identical, a point", "identical, no point", f"{before_name} did not end"):
        print(f"| {key} | {totals[key]} |")
    print()
    print(f"Differences ({len(differences)}):")
    for path, drawing_id, a, b in differences:
        print(f"- {path} #{drawing_id}: {before_name} {a}, {after_name} {b}")
    return 1 if differences else 0


# ---- time ----

TURBULENCE = ('<filter id="f" filterUnits="userSpaceOnUse" x="0" y="0" width="{w}" height="{w}">'
              '<feTurbulence type="fractalNoise" baseFrequency="0.02" numOctaves="{octaves}"/></filter>')


def face(body, marker="m", size=600, extra_root=""):
    """A face whose only clock element turns about the marker."""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" {extra_root}width="{size}" height="{size}">'
            f'<metadata><horavelle><rotate id="hand" value="$second * 6" pivot="{marker}"/></horavelle></metadata>'
            f'<g id="hand"><path d="M{size / 2} {size / 2} V10" stroke="black"/></g>{body}</svg>')


def nest(depth, start_tag, inner):
    return start_tag * depth + inner + "</g>" * depth


def use_chain(levels):
    """The glyph marker l<levels>: 2^levels blurred dots through a chain of `use`."""
    parts = ['<filter id="blur"><feGaussianBlur stdDeviation="2"/></filter>',
             '<defs><g id="l0"><circle cx="3" cy="300" r="2" filter="url(#blur)"/></g>']
    for level in range(1, levels):
        parts.append(f'<g id="l{level}"><use href="#l{level - 1}"/>'
                     f'<use href="#l{level - 1}" x="{2 ** (level - 1) * 590 / 2 ** (levels - 1):.6g}"/></g>')
    parts.append("</defs>")
    parts.append(f'<g id="l{levels}"><use href="#l{levels - 1}"/>'
                 f'<use href="#l{levels - 1}" y="10"/></g>')
    body = "".join(parts)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="600" height="600"><metadata><horavelle>'
            f'<sprite id="dots" value="1" glyphs="dot" at="l{levels}"/></horavelle></metadata>'
            f'<g id="dot_0"><circle r="3"/></g><g id="dot_1"><circle r="4"/></g>{body}</svg>')


def timing_faces():
    """(name, what makes it costly, text, marker ids) of the faces written for `time`."""
    turbulence = TURBULENCE.format(w=600, octaves=100)
    dot = '<circle id="m" cx="300" cy="300" r="6"{}/>'
    mask = f'<mask id="k">{turbulence}<rect width="600" height="600" fill="white" filter="url(#f)"/></mask>'
    pattern = (f'<pattern id="p" patternUnits="userSpaceOnUse" width="600" height="600">{turbulence}'
               '<rect width="600" height="600" filter="url(#f)"/></pattern>')
    small = TURBULENCE.format(w=600, octaves=2)
    marker = f'<marker id="k" markerWidth="10" markerHeight="10">{small}<rect width="600" height="600" filter="url(#f)"/></marker>'
    import base64
    import math
    nested_circle = base64.b64encode(
        b'<svg xmlns="http://www.w3.org/2000/svg"><circle id="c" cx="300" cy="300" r="6" filter="url(#f)"/></svg>').decode()
    costly_picture = base64.b64encode(
        ('<svg xmlns="http://www.w3.org/2000/svg" width="600" height="600">' + TURBULENCE.format(w=600, octaves=100)
         + '<rect width="600" height="600" filter="url(#f)"/></svg>').encode()).decode()
    points = " ".join(f"{300 + 200 * math.cos(i / 8):.3f},{300 + 200 * math.sin(i / 8):.3f}" for i in range(50))
    return [
        ("filter-attribute", "a filter attribute (feTurbulence, 100 octaves)",
         face(turbulence + dot.format(' filter="url(#f)"')), ["m"]),
        ("filter-style", "the same filter in a style attribute",
         face(turbulence + dot.format(' style="filter:url(#f)"')), ["m"]),
        ("filter-stylesheet", "the same filter from a style sheet rule",
         face("<style>#m { filter: url(#f) }</style>" + turbulence + dot.format("")), ["m"]),
        ("filter-functions", "20 CSS filter functions (blur(3px) ...) in a style attribute",
         face(dot.format(' style="filter:' + " ".join(["blur(3px)"] * 20) + '"')), ["m"]),
        ("mask-attribute", "a mask whose content carries the filter",
         face(mask + dot.format(' mask="url(#k)"')), ["m"]),
        ("mask-important", "the same mask, !important in the style attribute over a style sheet's none",
         face("<style>circle { mask: none !important }</style>" + mask + dot.format(' style="mask:url(#k)!important"')),
         ["m"]),
        ("mask-important-stylesheet", "the same mask from an !important style sheet rule",
         face("<style>#m { mask: url(#k) !important }</style>" + mask + dot.format("")), ["m"]),
        ("opacity-nest", "20 nested groups of opacity 0.99, 2000 x 2000 canvas",
         face(nest(20, '<g opacity="0.99">', dot.format("").replace("300", "1000")), size=2000), ["m"]),
        ("opacity-important-nest", "the same from an !important style sheet rule",
         face("<style>g g { opacity: 0.99 !important }</style>" + nest(20, "<g>", dot.format("").replace("300", "1000")),
              size=2000), ["m"]),
        ("blend-nest", "20 nested groups with mix-blend-mode, 2000 x 2000 canvas",
         face(nest(20, '<g style="mix-blend-mode:multiply">', dot.format("").replace("300", "1000")), size=2000), ["m"]),
        ("clip-box-nest", "20 nested groups clipped in their box's units, 2000 x 2000 canvas",
         face('<clipPath id="c" clipPathUnits="objectBoundingBox"><rect width="1" height="1"/></clipPath>'
              + nest(20, '<g clip-path="url(#c)">', dot.format("").replace("300", "1000")), size=2000), ["m"]),
        ("pattern", "a fill pattern whose content carries the filter",
         face(pattern + dot.format(' fill="url(#p)"')), ["m"]),
        ("markers", "a polyline of 50 points with a marker whose content carries a filter (2 octaves)",
         face(marker + f'<polyline id="m" points="{points}" fill="none" marker-mid="url(#k)"/>'), ["m"]),
        ("dashes", "a stroke of 0.002 unit dashes round a circle of radius 290",
         face('<circle id="m" cx="300" cy="300" r="290" fill="none" stroke="black" stroke-dasharray="0.002"/>'), ["m"]),
        ("use-chain-17", "glyph marker: 2^17 blurred dots through a chain of use",
         use_chain(17), ["l17"]),
        ("use-of-a-data-url-document", "a use of a circle of a data URL document that carries the filter",
         face(turbulence + f'<g id="m"><use href="data:image/svg+xml;base64,{nested_circle}#c"/></g>'), ["m"]),
        ("use-href-from-the-doctype", "the same use, its href a default of the document type declaration",
         f'<!DOCTYPE svg [<!ATTLIST use href CDATA "data:image/svg+xml;base64,{nested_circle}#c">]>'
         + face(turbulence + '<g id="m"><use/></g>'), ["m"]),
        ("xinclude", "an XInclude of that document",
         face(turbulence + f'<g id="m"><xi:include href="data:text/xml;base64,{nested_circle}"/></g>',
              extra_root='xmlns:xi="http://www.w3.org/2001/XInclude" '), ["m"]),
        ("svg-picture", "a picture that is an SVG document whose rectangle carries its own filter (100 octaves)",
         face(f'<image id="m" x="294" y="294" width="12" height="12" href="data:image/svg+xml;base64,{costly_picture}"/>'),
         ["m"]),
        ("plain", "a plain circle (no cost)", face(dot.format("")), ["m"]),
    ]


def time_faces(args):
    builds = [(name, program_of(path)) for name, path in (split_spec(s, "--build") for s in args.build)]
    names = [name for name, _ in builds]
    folder = args.keep or tempfile.mkdtemp(prefix="marker-faces-")
    os.makedirs(folder, exist_ok=True)
    faces = []
    for name, what, text, ids in timing_faces():
        path = os.path.join(folder, f"{name}.svg")
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        faces.append((name, what, path, ids))
    for spec in args.face:
        path, _, ids = spec.rpartition(":")
        faces.append((os.path.basename(path), "given", path, ids.split(",")))
    if args.only:
        faces = [f for f in faces if f[0] in args.only]

    times = collections.defaultdict(list)
    peaks = collections.defaultdict(list)
    killed = collections.Counter()
    results = collections.defaultdict(collections.Counter)
    for round_number in range(args.runs):
        order = builds if round_number % 2 == 0 else list(reversed(builds))
        for name, _, path, ids in faces:
            for build, program in order:
                if killed[(build, name)] and round_number >= 1:
                    continue  # once killed, not again: it would only be killed again
                code, output, peak, seconds = run([program, path, "--time", ",".join(ids)], args.timeout)
                if code is None:
                    killed[(build, name)] += 1
                    results[(build, name)][f"killed after {args.timeout} s"] += 1
                    print(f"  round {round_number + 1}: {build} {name}: killed after {args.timeout} s",
                          file=sys.stderr)
                    continue
                points, error = parse_points(output)
                ms = next((float(line.split("\t")[1]) for line in output.splitlines() if line.startswith("ms\t")),
                          None)
                label = error or "; ".join(
                    f"{i} " + ("none" if points.get(i) == "none" else
                               "({:.6g}, {:.6g})".format(*(float.fromhex(v) for v in points[i])))
                    for i in ids if i in points)
                results[(build, name)][label] += 1
                if ms is not None:
                    times[(build, name)].append(ms)
                peaks[(build, name)].append(peak)
                print(f"  round {round_number + 1}: {build} {name}: {number(ms) if ms is not None else '-'} ms, "
                      f"peak {number(peak)} MiB, {label}", file=sys.stderr)

    print("| face | what makes it costly | " + " | ".join(f"{b}: ms, median (min-max, runs)" for b in names)
          + " | " + " | ".join(f"{b}: peak RSS MiB" for b in names) + " | points |")
    print("|---|---|" + "---|" * (2 * len(names) + 1))
    for name, what, _, _ in faces:
        cells = []
        for b in names:
            cell = summary(times[(b, name)])
            if killed[(b, name)]:
                cell = f"> {number(args.timeout * 1000)} (killed)" if cell == "-" else cell + f", {killed[(b, name)]} killed"
            cells.append(cell)
        peak_cells = [summary(peaks[(b, name)]) for b in names]
        labels = {b: "; ".join(results[(b, name)]) for b in names}
        point_cell = " / ".join(f"{b}: {labels[b]}" for b in names) if len(set(labels.values())) > 1 \
            else next(iter(labels.values()))
        print(f"| {name} | {what} | " + " | ".join(cells) + " | " + " | ".join(peak_cells) + f" | {point_cell} |")
    if not args.keep:
        for name, _, path, _ in faces:
            if path.startswith(folder):
                os.remove(path)
        os.rmdir(folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    checking = commands.add_parser("check")
    checking.add_argument("--build", action="append", required=True, help="NAME=build folder or program")
    checking.add_argument("--timeout", type=float, default=120)
    checking.add_argument("drawings", nargs="+")
    timing = commands.add_parser("time")
    timing.add_argument("--build", action="append", required=True, help="NAME=build folder or program")
    timing.add_argument("--runs", type=int, default=5)
    timing.add_argument("--timeout", type=float, default=120)
    timing.add_argument("--face", action="append", default=[], help="FILE:ID[,ID...]")
    timing.add_argument("--only", action="append", default=[], help="only the faces of these names")
    timing.add_argument("--keep", help="write the faces into this folder and keep them")
    args = parser.parse_args()
    if args.command == "check":
        sys.exit(check(args))
    time_faces(args)


if __name__ == "__main__":
    main()
