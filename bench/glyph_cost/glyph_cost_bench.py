#!/usr/bin/env python3
"""Time and peak memory of glyph sets: pictures placed by their own transform
(bench-glyph_pictures) and glyphs whose boxes reach far (bench-glyph_reach).

With --build, every benchmark of both programs runs once per round in a
process of its own (one iteration), so that nothing earlier in the process
shapes its memory. Each reports its time and the peak resident set that the
one render_groups_cropped call added (the benchmark resets the kernel's
high-water mark just before the call), the pictures it made, how many texts
librsvg parsed, and its label (the glyphs drawn or the error):

  bench/glyph_cost/glyph_cost_bench.py --build before=/path/to/main/build \\
      --build after=build/default --runs 5

With --program, the whole program opens the same drawings as face files
(written by a build's bench programs with --write-faces), on SDL's offscreen
driver (a 1024x768 window) with software GL, until its log says
"First frame rendered" (then it is killed: the time to that line and the
peak resident set, VmHWM, at that moment) or until it ends (a face it refuses:
the time to its end, its peak resident set from the kernel's account of the
ended process, and its error line):

  bench/glyph_cost/glyph_cost_bench.py --program before=/path/to/main/build \\
      --program after=build/default --runs 5

Builds run side by side, interleaved per benchmark, and their order alternates
from round to round, so that the drift of a shared machine falls on all of
them alike. Each --build or --program is a build folder (the program itself is
also taken for --program; then give --faces-from a build folder). The report
gives median (min-max, runs), and for every face placed both ways how the
own-transform face's peak compares with the group-transform face's.
"""

import argparse
import collections
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from figures import number, run_killable, split_spec, summary  # noqa: E402

BENCH_PROGRAMS = [os.path.join("bench", "bench-glyph_pictures"), os.path.join("bench", "bench-glyph_reach")]
HORAVELLE_IN_BUILD = os.path.join("windows", "src", "main", "horavelle")
FIRST_FRAME = b"First frame rendered"
ERROR_LINE = re.compile(rb"\] (.*)$")
TIME_UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# The faces the program opens unless --face names others.
DEFAULT_FACES = [
    "noisy_400x10-own_transform", "noisy_400x10-group_transform",
    "smooth_1000x10-own_transform", "smooth_1000x10-group_transform",
    "noisy_100x20-own_transform", "noisy_100x20-group_transform",
    "tall_region_wide_250",
]


def tally(counter):
    """The results of a benchmark's runs: each with its count where they differ."""
    return "; ".join(f"{label} (x{count})" if len(counter) > 1 else label
                     for label, count in counter.most_common()) or "-"


def print_ratios(what, names, pairs, values):
    """A table of own transform against group transform: the ratio of the medians of `what` for
    each (face, own, group) of `pairs`, where values(build, benchmark) gives a benchmark's runs."""
    if not pairs:
        return
    print()
    print(f"Own transform against group transform, medians of {what} (goal: at most 1.10):")
    print()
    print("| face | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    for face, own, group in pairs:
        cells = []
        for b in names:
            a, z = values(b, own), values(b, group)
            cells.append(f"{statistics.median(a) / statistics.median(z):.2f}" if a and z else "-")
        print(f"| {face} | " + " | ".join(cells) + " |")


# ---- library benchmarks, one process each ----

def list_benchmarks(program, pattern):
    code, output = run_killable([program, "--benchmark_list_tests=true",
                                 f"--benchmark_filter={pattern}"], 60)
    if code != 0:
        sys.exit(f"{program} cannot list its benchmarks (exit {code})")
    return [line for line in output.decode().splitlines() if line.strip()]


def run_benchmark(program, name, timeout):
    """One benchmark in a fresh process, one iteration: a dict of its figures, or an error text."""
    code, output = run_killable([program, f"--benchmark_filter=^{re.escape(name)}$", "--benchmark_format=json",
                                 "--benchmark_min_time=0.000001"], timeout)
    if code != 0:
        return f"exit {code}"
    results = [b for b in json.loads(output)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    if len(results) != 1:
        return f"{len(results)} results"
    result = results[0]
    if result.get("error_occurred"):
        return f"error: {result.get('error_message', '')}"
    return {
        "ms": result["real_time"] * TIME_UNITS[result["time_unit"]],
        "peak_rise_mib": result.get("peak_rise_mib"),
        "output_mib": result.get("output_mib"),
        "texts_parsed": result.get("texts_parsed"),
        "peak_reset": result.get("peak_reset"),
        "label": result.get("label", ""),
    }


def run_library(args):
    builds = []
    for spec in args.build:
        name, path = split_spec(spec, "--build")
        programs = [os.path.join(path, p) for p in BENCH_PROGRAMS]
        for program in programs:
            if not os.path.isfile(program):
                sys.exit(f"no {program}")
        builds.append((name, programs))
    names = [b for b, _ in builds]
    # The benchmarks of the first build decide the list; every build must have them.
    benchmarks = []
    for index, program in enumerate(builds[0][1]):
        benchmarks += [(index, name) for name in list_benchmarks(program, args.filter)]

    figures = collections.defaultdict(list)
    labels = collections.defaultdict(collections.Counter)
    runs = []
    for round_number in range(args.runs):
        order = builds if round_number % 2 == 0 else list(reversed(builds))
        for index, name in benchmarks:
            for build, programs in order:
                result = run_benchmark(programs[index], name, args.timeout)
                runs.append({"round": round_number, "build": build, "benchmark": name,
                             **(result if isinstance(result, dict) else {"failure": result})})
                if not isinstance(result, dict):
                    print(f"  {build} {name}: {result}", file=sys.stderr)
                    continue
                if result["peak_reset"] == 0:
                    print(f"  {build} {name}: the kernel refused the peak's reset", file=sys.stderr)
                for key in ("ms", "peak_rise_mib", "output_mib", "texts_parsed"):
                    if result[key] is not None:
                        figures[(build, name, key)].append(result[key])
                labels[(build, name)][result["label"]] += 1
                print(f"  round {round_number + 1}: {build} {name}: {number(result['ms'])} ms, "
                      f"peak +{number(result['peak_rise_mib'])} MiB, {result['label']}", file=sys.stderr)

    print("| benchmark | metric | " + " | ".join(f"{b} median (min-max, runs)" for b in names) + " |")
    print("|---|---|" + "---|" * len(names))
    for _, name in benchmarks:
        for key, heading in (("ms", "time (ms)"), ("peak_rise_mib", "peak RSS rise (MiB)"),
                             ("output_mib", "pictures made (MiB)"), ("texts_parsed", "texts parsed")):
            print(f"| {name} | {heading} | " + " | ".join(summary(figures[(b, name, key)]) for b in names) + " |")
        print(f"| {name} | result | " + " | ".join(tally(labels[(b, name)]) for b in names) + " |")

    pairs = [(name.split("/")[1], name, name.replace("/own_transform/", "/group_transform/"))
             for _, name in benchmarks if "/own_transform/" in name]
    print_ratios("the peak RSS rise", names, pairs, lambda b, name: figures[(b, name, "peak_rise_mib")])

    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(runs, out, indent=1)


# ---- the whole program on face files ----

def program_of(path):
    if os.path.isfile(path):
        return path
    program = os.path.join(path, HORAVELLE_IN_BUILD)
    if not os.path.isfile(program):
        sys.exit(f"no {HORAVELLE_IN_BUILD} in {path}")
    return program


def write_faces(build, folder):
    paths = {}
    for program in BENCH_PROGRAMS:
        code, output = run_killable([os.path.join(build, program), "--write-faces", folder], 120)
        if code != 0:
            sys.exit(f"{os.path.join(build, program)} --write-faces failed (exit {code})")
        for line in output.decode().splitlines():
            path, _, _ = line.partition("\t")
            paths[os.path.splitext(os.path.basename(path))[0]] = path
    return paths


def program_environment(config_home):
    environment = {name: value for name, value in os.environ.items()
                   if not name.startswith("HORAVELLE_") and name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    environment.update(SDL_VIDEODRIVER="offscreen", LIBGL_ALWAYS_SOFTWARE="1", HORAVELLE_LOG="info",
                       XDG_CONFIG_HOME=config_home)
    return environment


def hwm_of(pid):
    """The peak resident set of a running process in MiB (VmHWM)."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def open_face(program, face_path, timeout, environment):
    """The program on a face file until its first frame or its end:
    (outcome, seconds, peak MiB), the outcome "first frame" or the last error line."""
    start = time.monotonic()
    process = subprocess.Popen([program, face_path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, env=environment, start_new_session=True)
    killer = threading.Timer(timeout, lambda: os.killpg(process.pid, signal.SIGKILL))
    killer.start()
    outcome, seconds, peak = None, None, None
    error = ""
    try:
        for line in process.stderr:
            if b" ERROR " in line:
                match = ERROR_LINE.search(line.rstrip())
                error = (match.group(1) if match else line.rstrip()).decode(errors="replace")
            if FIRST_FRAME in line:
                seconds = time.monotonic() - start
                peak = hwm_of(process.pid)
                outcome = "first frame"
                os.killpg(process.pid, signal.SIGKILL)
                break
        ended = time.monotonic() - start
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
    finally:
        killer.cancel()
        process.stderr.close()
    if outcome is None:
        seconds = ended
        peak = usage.ru_maxrss / 1024.0
        outcome = f"ended {process.returncode}: {error}" if error else f"ended {process.returncode}"
    return outcome, seconds, peak


def run_programs(args):
    builds = []
    for spec in args.program:
        name, path = split_spec(spec, "--program")
        builds.append((name, program_of(path)))
    names = [b for b, _ in builds]
    faces_from = args.faces_from or split_spec(args.program[0], "--program")[1]
    with tempfile.TemporaryDirectory() as folder:
        paths = write_faces(faces_from, folder)
        faces = args.face or DEFAULT_FACES
        for face in faces:
            if face not in paths:
                sys.exit(f"no face {face}; the faces are {', '.join(sorted(paths))}")
        sizes = {f: os.path.getsize(paths[f]) for f in faces}
        config_home = os.path.join(folder, "config")
        os.mkdir(config_home)
        environment = program_environment(config_home)
        times = collections.defaultdict(list)
        peaks = collections.defaultdict(list)
        outcomes = collections.defaultdict(collections.Counter)
        for round_number in range(args.runs):
            order = builds if round_number % 2 == 0 else list(reversed(builds))
            for face in faces:
                for build, program in order:
                    outcome, seconds, peak = open_face(program, paths[face], args.timeout, environment)
                    times[(build, face)].append(seconds * 1000.0)
                    if peak is not None:
                        peaks[(build, face)].append(peak)
                    outcomes[(build, face)][outcome] += 1
                    print(f"  round {round_number + 1}: {build} {face}: {outcome}, {seconds:.2f} s, "
                          f"{peak if peak is None else round(peak)} MiB", file=sys.stderr)

    print("| face file | metric | " + " | ".join(f"{b} median (min-max, runs)" for b in names) + " |")
    print("|---|---|" + "---|" * len(names))
    for face in faces:
        label = f"{face} ({sizes[face] / 1e6:.2f} MB)" if sizes[face] >= 10_000 else face
        print(f"| {label} | start -> first frame or end (ms) | " +
              " | ".join(summary(times[(b, face)]) for b in names) + " |")
        print(f"| {label} | peak RSS (MiB) | " + " | ".join(summary(peaks[(b, face)]) for b in names) + " |")
        print(f"| {label} | outcome | " + " | ".join(tally(outcomes[(b, face)]) for b in names) + " |")
    pairs = [(f.removesuffix("-own_transform"), f, f.replace("-own_transform", "-group_transform")) for f in faces
             if f.endswith("-own_transform") and f.replace("-own_transform", "-group_transform") in faces]
    print_ratios("the peak RSS", names, pairs, lambda b, face: peaks[(b, face)])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", metavar="NAME=PATH",
                        help="a build folder under a name (repeatable): run its glyph benchmarks")
    parser.add_argument("--program", action="append", metavar="NAME=PATH",
                        help="a build folder or the program under a name (repeatable): open the faces as files")
    parser.add_argument("--faces-from", metavar="BUILD",
                        help="with --program: the build folder whose bench programs write the faces "
                             "(default the first --program)")
    parser.add_argument("--face", action="append",
                        help="with --program: only these faces (repeatable; default: " + ", ".join(DEFAULT_FACES) +
                             "; also thin_blur, tall_region_bar_250, tall_region_wide_420, opacity_tall_rect)")
    parser.add_argument("--filter", default=".",
                        help="with --build: only the benchmarks matching this regular expression")
    parser.add_argument("--runs", type=int, default=5, help="runs of every benchmark and build (default 5)")
    parser.add_argument("--timeout", type=float, default=300, help="seconds one run may take (default 300)")
    parser.add_argument("--json", metavar="FILE", help="with --build: write every run's figures to FILE")
    args = parser.parse_args()
    if args.program:
        run_programs(args)
    elif args.build:
        run_library(args)
    else:
        sys.exit("give --build or --program")


if __name__ == "__main__":
    main()
