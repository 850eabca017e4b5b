#!/usr/bin/env python3
"""Time and peak memory of reading a face and evaluating its formulas, for faces
that stress one thing each, at a size and at ten times that size.

The benchmarks are those of bench-face_cost (bench/face_cost_bench.cpp):

  read/<face>/x<scale>      the metadata parse of the whole face
  evaluate/<face>/x<scale>  every formula of the parsed face once, as a frame does

Each benchmark runs in a process of its own, so that the peak resident set that
`read` reports is that of reading the one face: the report gives the peak and
how far it rose above the resident set before the face was read. The time is
the benchmark's own, per iteration: `read` runs once per process, as a face is
read once, with the cost of first touching the memory it takes; `evaluate`
runs as many times as fit into --min-time, as frames follow one another.

Several builds run side by side in one invocation: benchmarks and builds are
interleaved, and the order of the builds alternates from round to round, so that
the drift of a shared machine falls on all of them alike:

  bench/face_cost/face_cost_bench.py --build before=/path/to/earlier/build \\
      --build after=build/default --runs 5

Each --build is a build folder (holding bench/bench-face_cost) or the program
itself. The report gives median (min-max, runs) for every benchmark and build,
and how much the ten-times face cost against the first.

With --program instead, the whole program opens the faces at their ten-times
size as face files, on SDL's offscreen driver with software GL, until its log
says "First frame rendered" (then it is killed): the time from its start to
that line and its peak resident set. With --interrupt MS it is also started once
more per face and run and sent SIGINT after MS milliseconds: the time from the
signal to its end. `--face` picks among those faces and also the faces of many
clock elements: 3,000 hands of one group, 1,500 sprites of one group with two
pictures each, and 300 digits of 300 distinct groups.

  bench/face_cost/face_cost_bench.py --program before=/path/to/earlier/build \
      --program after=build/default --runs 3 --interrupt 500
"""

import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from figures import number, run_killable, split_spec, summary  # noqa: E402

PROGRAM_IN_BUILD = os.path.join("bench", "bench-face_cost")
HORAVELLE_IN_BUILD = os.path.join("windows", "src", "main", "horavelle")
FIRST_FRAME = b"First frame rendered"
FACES = ["long_option_name", "contains_any", "option_reads", "digital_clock", "text_joins"]
# The faces of the issue that the program opens as files; the others only bench-face_cost reads.
PROGRAM_FACES = ["long_option_name", "contains_any", "option_reads"]
# Faces of many clock elements that the program opens only when --face names them: elements of
# one group, which share their pictures, and digits of distinct groups, which cannot.
ELEMENT_FACES = ["hands_one_group", "sprites_one_group", "digits_distinct_groups"]
SCALES = [1, 10]
STEPS = ["read", "evaluate"]
TIME_UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def program_of(path, in_build=PROGRAM_IN_BUILD):
    if os.path.isfile(path):
        return path
    program = os.path.join(path, in_build)
    if not os.path.isfile(program):
        sys.exit(f"no {in_build} in {path}")
    return program


def face(block, drawing=b'<g id="t"><text>0</text></g>'):
    return (b'<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400"><metadata><horavelle>' + block +
            b'</horavelle></metadata>' + drawing + b'</svg>')


# The first three faces of bench-face_cost at ten times their size, as face files.
def face_files(folder):
    n = 20_000
    faces = {
        "long_option_name": face(b'<option name="' + b"a" * 300_000 + b'" value="1"/>' +
                                 b'<text id="t" value="1"/>' * 3_000),
        "contains_any": face(b'<show id="t" value="contains_any((' + b",".join([b"1"] * n) + b"),(" +
                             b",".join([b"2"] * n) + b'))"/>'),
        "option_reads": face(b"".join(b'<option name="o%d" value="1"/>' % i for i in range(20_000)) +
                             b'<text id="t" value="' + b"+".join([b"$o9999"] * 40_000) + b'"/>'),
        "hands_one_group": face(b'<rotate id="t" value="$second * 6"/>' * 3_000),
        # Two pictures each: as many pictures in all as the hands have.
        "sprites_one_group": face(b'<sprite id="t" value="$second % 2"/>' * 1_500,
                                  b'<g id="t"><g id="t_0"><text>0</text></g><g id="t_1"><text>1</text></g></g>'),
        "digits_distinct_groups": face(b"".join(b'<text id="g%d" value="1"/>' % i for i in range(300)),
                                       b"".join(b'<g id="g%d"><text>0</text></g>' % i for i in range(300))),
    }
    paths = {}
    for name, text in faces.items():
        paths[name] = os.path.join(folder, f"{name}.svg")
        with open(paths[name], "wb") as out:
            out.write(text)
    return paths


def program_environment():
    environment = dict(os.environ, SDL_VIDEODRIVER="offscreen", LIBGL_ALWAYS_SOFTWARE="1", HORAVELLE_LOG="info")
    environment.pop("DISPLAY", None)
    return environment


def peak_of(pid):
    """The peak resident set of a running process in MiB (VmHWM: its own, not inherited from us)."""
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return None


def first_frame(program, face_path, timeout):
    """The program on a face file until its first frame: (seconds, peak RSS in MiB) or an error text."""
    start = time.monotonic()
    process = subprocess.Popen([program, face_path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, env=program_environment(), start_new_session=True)
    timer = threading.Timer(timeout, lambda: os.killpg(process.pid, signal.SIGKILL))
    timer.start()
    seconds = None
    peak = None
    try:
        for line in process.stderr:
            if FIRST_FRAME in line:
                seconds = time.monotonic() - start
                peak = peak_of(process.pid)
                break
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    finally:
        timer.cancel()
        process.stderr.close()
    if seconds is None:
        return None, None, f"no first frame (exit {process.returncode})"
    return seconds, peak, ""


def interrupted(program, face_path, after_ms, timeout):
    """Seconds from a SIGINT, sent `after_ms` after the start, to the program's end, or an error text."""
    process = subprocess.Popen([program, face_path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=program_environment(), start_new_session=True)
    time.sleep(after_ms / 1000.0)
    sent = time.monotonic()
    process.send_signal(signal.SIGINT)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        return None, f"still running {timeout} s after SIGINT"
    return time.monotonic() - sent, ""


def run_programs(args):
    builds = []
    for spec in args.program:
        name, path = split_spec(spec, "--program")
        builds.append((name, program_of(path, HORAVELLE_IN_BUILD)))
    names = [b for b, _ in builds]
    with tempfile.TemporaryDirectory() as folder:
        paths = face_files(folder)
        faces = [f for f in PROGRAM_FACES + ELEMENT_FACES if f in args.face] if args.face else PROGRAM_FACES
        frames = {(b, f): [] for b in names for f in faces}
        peaks = {(b, f): [] for b in names for f in faces}
        ends = {(b, f): [] for b in names for f in faces}
        for round_number in range(args.runs):
            order = builds if round_number % 2 == 0 else list(reversed(builds))
            for face_name in faces:
                for build, program in order:
                    seconds, peak, failure = first_frame(program, paths[face_name], args.timeout)
                    if failure:
                        print(f"  {build} {face_name}: {failure}", file=sys.stderr)
                    else:
                        frames[(build, face_name)].append(seconds * 1000.0)
                        peaks[(build, face_name)].append(peak)
                        print(f"  round {round_number + 1}: {build} {face_name}: first frame {seconds:.2f} s, "
                              f"{peak:.0f} MiB", file=sys.stderr)
                    if args.interrupt is not None:
                        seconds, failure = interrupted(program, paths[face_name], args.interrupt, args.timeout)
                        if failure:
                            print(f"  {build} {face_name}: {failure}", file=sys.stderr)
                        else:
                            ends[(build, face_name)].append(seconds * 1000.0)
        sizes = {f: os.path.getsize(paths[f]) for f in faces}

    print("| face file | metric | " + " | ".join(f"{b} median (min-max, runs)" for b in names) + " |")
    print("|---|---|" + "---|" * len(names))
    for face_name in faces:
        label = f"{face_name} ({sizes[face_name] / 1000:.0f} KB)"
        print(f"| {label} | start -> first frame (ms) | " +
              " | ".join(summary(frames[(b, face_name)]) for b in names) + " |")
        print(f"| {label} | peak RSS (MiB) | " + " | ".join(summary(peaks[(b, face_name)]) for b in names) + " |")
        if args.interrupt is not None:
            print(f"| {label} | SIGINT at {args.interrupt} ms -> end (ms) | " +
                  " | ".join(summary(ends[(b, face_name)]) for b in names) + " |")


def run_once(program, name, min_time, timeout):
    """Runs one benchmark in a fresh process: (ms per iteration, MiB the resident set rose while
    the face was read, or None for a benchmark that does not say) or an error text."""
    command = [program, f"--benchmark_filter=^{name}$", "--benchmark_format=json",
               f"--benchmark_min_time={min_time}"]
    code, output = run_killable(command, timeout)
    if code != 0:
        return None, None, f"exit {code}"
    results = [b for b in json.loads(output)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    if len(results) != 1:
        return None, None, f"{len(results)} results"
    result = results[0]
    milliseconds = result["real_time"] * TIME_UNITS[result["time_unit"]]
    if "peak_rss_mib" not in result:
        return milliseconds, None, ""
    return milliseconds, result["peak_rss_mib"] - result["rss_mib"], ""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", metavar="NAME=PATH",
                        help="a build folder or the benchmark program, under a name (repeatable)")
    parser.add_argument("--program", action="append", metavar="NAME=PATH",
                        help="a build folder or the program itself, under a name (repeatable): "
                             "run the program on the faces as files instead")
    parser.add_argument("--interrupt", type=int, metavar="MS",
                        help="with --program: also send SIGINT MS milliseconds after the start")
    parser.add_argument("--runs", type=int, default=5, help="runs of every benchmark and build (default 5)")
    parser.add_argument("--face", action="append", choices=FACES + ELEMENT_FACES,
                        help="only these faces (repeatable); with --program also " + ", ".join(ELEMENT_FACES))
    parser.add_argument("--min-time", default="0.2",
                        help="the evaluate benchmarks' --benchmark_min_time in seconds (default 0.2)")
    parser.add_argument("--timeout", type=float, default=600, help="seconds one run may take (default 600)")
    parser.add_argument("--json", metavar="FILE", help="write every run's figures to FILE")
    args = parser.parse_args()
    if args.program:
        run_programs(args)
        return
    if not args.build:
        sys.exit("give --build or --program")

    builds = []
    for spec in args.build:
        name, path = split_spec(spec, "--build")
        builds.append((name, program_of(path)))
    faces = [f for f in FACES if f in args.face] if args.face else FACES
    benchmarks = [f"{step}/{face}/x{scale}" for face in faces for scale in SCALES for step in STEPS]

    times = {(b, n): [] for b, _ in builds for n in benchmarks}
    peaks = {(b, n): [] for b, _ in builds for n in benchmarks}
    runs = []
    for round_number in range(args.runs):
        order = builds if round_number % 2 == 0 else list(reversed(builds))
        for name in benchmarks:
            for build, program in order:
                min_time = "0.000001" if name.startswith("read/") else args.min_time
                milliseconds, peak, failure = run_once(program, name, min_time, args.timeout)
                runs.append({"round": round_number, "build": build, "benchmark": name, "ms": milliseconds,
                             "peak_rise_mib": peak, "failure": failure})
                if failure:
                    print(f"  {build} {name}: {failure}", file=sys.stderr)
                    continue
                times[(build, name)].append(milliseconds)
                if peak is not None:
                    peaks[(build, name)].append(peak)
                print(f"  round {round_number + 1}: {build} {name}: {number(milliseconds)} ms"
                      + (f", peak +{number(peak)} MiB" if peak is not None else ""), file=sys.stderr)

    names = [b for b, _ in builds]
    print("| benchmark | metric | " + " | ".join(f"{b} median (min-max, runs)" for b in names) + " |")
    print("|---|---|" + "---|" * len(names))
    for name in benchmarks:
        print(f"| {name} | time (ms) | " + " | ".join(summary(times[(b, name)]) for b in names) + " |")
        if name.startswith("read/"):
            print(f"| {name} | peak RSS rise (MiB) | " +
                  " | ".join(summary(peaks[(b, name)]) for b in names) + " |")

    print()
    print("Ten times the face against the face (medians):")
    print()
    print("| face | metric | " + " | ".join(names) + " |")
    print("|---|---|" + "---|" * len(names))
    for face in faces:
        for step in STEPS:
            small, large = f"{step}/{face}/x1", f"{step}/{face}/x10"
            metrics = [("time", times)] + ([("peak RSS rise", peaks)] if step == "read" else [])
            for metric, table in metrics:
                cells = []
                for b in names:
                    a, z = table[(b, small)], table[(b, large)]
                    if not a or not z or statistics.median(a) <= 0:
                        cells.append("-")
                        continue
                    cells.append(f"x{statistics.median(z) / statistics.median(a):.1f}")
                print(f"| {face} | {step} {metric} | " + " | ".join(cells) + " |")

    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(runs, out, indent=1)


if __name__ == "__main__":
    main()
