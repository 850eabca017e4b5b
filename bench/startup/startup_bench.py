#!/usr/bin/env python3
"""Start-up of the built program, measured from outside the way a user starts it.

Each run starts the program on its own virtual X server (Xvfb) with software GL,
the built-in face on default settings and the given command line (full screen,
/s, unless told otherwise), and reads its log from a pipe:

  exec -> clock made      the "Update interval" line: libraries loaded, logger up,
                          the clock's application object made, the event loop next
  exec -> loading frame   the first loading frame presented
  exec -> clock frame     the "First frame rendered" line, written once the first
                          frame of the clock itself is presented
  CPU                     user + system time of the whole process until the clock
                          frame (the program is killed as soon as that line is read)
  peak RSS                the process's largest resident set until then

Times come from the log's time stamps (UTC, whole milliseconds, taken as the middle
of their millisecond) against the wall clock read just before the program is
started, so they include loading the executable and its libraries.

Several builds run side by side in one invocation, interleaved with the window
sizes, so that the drift of a shared machine falls on all of them alike:

  bench/startup/startup_bench.py --build before=/work/baseline/build/default \
      --build after=build/default --runs 7
"""

import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from datetime import datetime, timezone

PROGRAM_IN_BUILD = os.path.join("windows", "src", "main", "horavelle")
DEFAULT_SIZES = ["1280x720", "1920x1080", "3840x2160"]
# The program's own debug line for each loading frame it presents, and its info
# line for the first clock frame.
LOADING_TARGET = "horavelle_core::renderer::svg::loading"
LOG_FILTER = f"info,{LOADING_TARGET}=debug"
LINE = re.compile(r"^\[(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})Z (\w+)\s+(\S+)\] (.*)$")

EXEC_METRICS = [
    ("exec_ms", "exec -> exit", "ms"),
    ("exec_cpu_ms", "CPU", "ms"),
    ("exec_rss_mib", "peak RSS", "MiB"),
]

METRICS = [
    # key, heading, unit
    ("clock_made_ms", "exec -> clock made", "ms"),
    ("loading_frame_ms", "exec -> first loading frame", "ms"),
    ("clock_frame_ms", "exec -> first clock frame", "ms"),
    ("cpu_ms", "CPU until clock frame", "ms"),
    ("peak_rss_mib", "peak RSS", "MiB"),
]


@dataclass
class Build:
    name: str
    program: str


@dataclass
class Run:
    build: str
    size: str
    values: dict = field(default_factory=dict)
    failure: str = ""


def parse_build(text):
    name, sep, path = text.partition("=")
    if not sep or not name or not path:
        raise argparse.ArgumentTypeError(f"'{text}' is not NAME=PATH")
    program = path if os.path.isfile(path) else os.path.join(path, PROGRAM_IN_BUILD)
    if not os.access(program, os.X_OK):
        raise argparse.ArgumentTypeError(f"no program at '{program}'")
    return Build(name, os.path.abspath(program))


def parse_size(text):
    if not re.fullmatch(r"\d+x\d+", text):
        raise argparse.ArgumentTypeError(f"'{text}' is not WIDTHxHEIGHT")
    return text


def stamp_ns(text):
    moment = datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%f").replace(tzinfo=timezone.utc)
    # Whole seconds from the epoch plus the milliseconds; datetime keeps them exact.
    whole = int(moment.replace(microsecond=0).timestamp())
    return whole * 1_000_000_000 + moment.microsecond * 1_000 + 500_000


class VirtualScreen:
    """An Xvfb of one size, started and stopped by this script."""

    def __init__(self, size):
        self.size = size
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            self.stop()
            raise RuntimeError(f"Xvfb at {size} did not start")
        self.display = ":" + number.strip().decode()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def environment_for(display, config_home, extra):
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("HORAVELLE_") and name not in (
               "SDL_VIDEODRIVER", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "XDG_CONFIG_HOME")}
    env.update({
        "DISPLAY": display,
        "XDG_CONFIG_HOME": config_home,
        "LIBGL_ALWAYS_SOFTWARE": "1",
        "HORAVELLE_LOG": LOG_FILTER,
        "HORAVELLE_LOG_STYLE": "never",
    })
    env.update(extra)
    return env


def run_once(build, screen, arguments, extra_env, limit_s):
    result = Run(build.name, screen.size)
    config_home = tempfile.mkdtemp(prefix="horavelle-startup-")
    env = environment_for(screen.display, config_home, extra_env)
    try:
        started_ns = time.time_ns()
        process = subprocess.Popen([build.program, *arguments], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        log = []
        done = False
        # A watchdog, so that a program that hangs without writing ends the read.
        # Signals go to the pid itself: Popen's own kill() would reap the child,
        # and its resource usage with it. The pid stays ours until wait4 below.
        def kill():
            os.kill(process.pid, signal.SIGKILL)

        timer = threading.Timer(limit_s, kill)
        timer.start()
        try:
            for raw in process.stderr:
                line = raw.decode("utf-8", "replace").rstrip("\n")
                log.append(line)
                match = LINE.match(line)
                if not match:
                    continue
                stamp, _level, target, message = match.groups()
                elapsed_ms = (stamp_ns(stamp) - started_ns) / 1e6
                if message.startswith("Update interval") and "clock_made_ms" not in result.values:
                    result.values["clock_made_ms"] = elapsed_ms
                elif target == LOADING_TARGET and "frame presented" in message \
                        and "loading_frame_ms" not in result.values:
                    result.values["loading_frame_ms"] = elapsed_ms
                elif message.startswith("First frame rendered"):
                    # Stop at once: the work after the first frame (the full-size
                    # background) is not start-up.
                    kill()
                    result.values["clock_frame_ms"] = elapsed_ms
                    done = True
                    break
        finally:
            timer.cancel()
        kill()
        _pid, _status, usage = os.wait4(process.pid, 0)
        process.returncode = 0
        process.stderr.close()
        if done:
            result.values["cpu_ms"] = (usage.ru_utime + usage.ru_stime) * 1000
            result.values["peak_rss_mib"] = usage.ru_maxrss / 1024
        else:
            result.failure = "no clock frame; log:\n  " + "\n  ".join(log[-20:])
    finally:
        shutil.rmtree(config_home, ignore_errors=True)
    return result


def exec_once(build):
    """The program's cost at exec alone: '/p' without a window handle loads every
    library, installs the logger and ends at once with status 1."""
    result = Run(build.name, "-")
    env = environment_for(":0", tempfile.gettempdir(), {})
    env.pop("DISPLAY")
    env.pop("HORAVELLE_LOG")
    started = time.perf_counter()
    process = subprocess.Popen([build.program, "/p"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _pid, status, usage = os.wait4(process.pid, 0)
    process.returncode = 0
    result.values["exec_ms"] = (time.perf_counter() - started) * 1000
    result.values["exec_cpu_ms"] = (usage.ru_utime + usage.ru_stime) * 1000
    result.values["exec_rss_mib"] = usage.ru_maxrss / 1024
    if os.waitstatus_to_exitcode(status) != 1:
        result.failure = f"'/p' ended with status {os.waitstatus_to_exitcode(status)}, not 1"
    return result


def summary(values):
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "runs": len(values)}


def format_cell(stats, unit):
    if not stats:
        return "-"
    digits = 0 if unit == "ms" else 1
    return (f"{stats['median']:.{digits}f} ({stats['min']:.{digits}f}-{stats['max']:.{digits}f}, "
            f"n={stats['runs']})")


def report(builds, sizes, runs, out, metrics):
    table = {}
    for size in sizes:
        for build in builds:
            mine = [r for r in runs if r.size == size and r.build == build.name and not r.failure]
            table[(size, build.name)] = {key: summary([r.values[key] for r in mine if key in r.values])
                                         for key, _, _ in metrics}
    names = [b.name for b in builds]
    heading = "| size | metric | " + " | ".join(f"{n} median (min-max, runs)" for n in names)
    if len(names) > 1:
        heading += " | " + " | ".join(f"{n} / {names[0]}" for n in names[1:])
    heading += " |"
    out.write(heading + "\n")
    out.write("|" + "---|" * (heading.count("|") - 1) + "\n")
    for size in sizes:
        for key, title, unit in metrics:
            cells = [format_cell(table[(size, n)][key], unit) for n in names]
            row = f"| {size} | {title} ({unit}) | " + " | ".join(cells)
            if len(names) > 1:
                base = table[(size, names[0])][key]
                ratios = []
                for n in names[1:]:
                    other = table[(size, n)][key]
                    ratios.append(f"{other['median'] / base['median']:.2f}" if base and other and base["median"]
                                  else "-")
                row += " | " + " | ".join(ratios)
            out.write(row + " |\n")
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", type=parse_build, required=True, metavar="NAME=PATH",
                        help="a build folder (or the program itself) under a name; give it once per build")
    parser.add_argument("--runs", type=int, default=7, help="timed runs per build and size (default 7)")
    parser.add_argument("--warmup", type=int, default=1, help="untimed runs per build and size first (default 1)")
    parser.add_argument("--size", action="append", type=parse_size, dest="sizes",
                        help=f"screen size, repeatable (default {', '.join(DEFAULT_SIZES)})")
    parser.add_argument("--limit", type=float, default=60, help="seconds a run may take (default 60)")
    parser.add_argument("--json", help="also write every run's figures to this file")
    parser.add_argument("--exec-only", action="store_true",
                        help="measure only the cost at exec: '/p' without a handle, which loads every "
                             "library and ends at once (no X server needed; --warmup and --runs apply)")
    parser.add_argument("arguments", nargs="*", default=["/s"],
                        help="the program's command line after '--' (default /s)")
    options = parser.parse_args()
    if len({b.name for b in options.build}) != len(options.build):
        parser.error("every --build needs a name of its own")
    sizes = options.sizes or DEFAULT_SIZES
    if options.exec_only:
        return exec_only(options)

    screens = {}
    runs = []
    try:
        for size in sizes:
            screens[size] = VirtualScreen(size)
        load_before = os.getloadavg()
        total = (options.warmup + options.runs) * len(sizes) * len(options.build)
        count = 0
        for round_index in range(options.warmup + options.runs):
            timed = round_index >= options.warmup
            # Alternate the order of the builds from round to round.
            builds = options.build if round_index % 2 == 0 else list(reversed(options.build))
            for size in sizes:
                for build in builds:
                    count += 1
                    result = run_once(build, screens[size], options.arguments, {}, options.limit)
                    state = "failed" if result.failure else ", ".join(
                        f"{k}={v:.0f}" for k, v in result.values.items())
                    print(f"[{count}/{total}] {'' if timed else 'warm-up '}{build.name} {size}: {state}",
                          file=sys.stderr)
                    if result.failure:
                        print(result.failure, file=sys.stderr)
                    if timed:
                        runs.append(result)
        load_after = os.getloadavg()
    finally:
        for screen in screens.values():
            screen.stop()

    print(f"Command line: {' '.join(options.arguments)}; builds: "
          + ", ".join(f"{b.name}={b.program}" for b in options.build))
    print(f"Load average (1 min) before {load_before[0]:.1f}, after {load_after[0]:.1f}; "
          f"{os.cpu_count()} CPUs\n")
    report(options.build, sizes, runs, sys.stdout, METRICS)
    failures = [r for r in runs if r.failure]
    if failures:
        print(f"\n{len(failures)} run(s) showed no clock frame.")
    if options.json:
        with open(options.json, "w") as out:
            json.dump([{"build": r.build, "size": r.size, "failure": r.failure, **r.values} for r in runs],
                      out, indent=1)
    return 1 if failures else 0


def exec_only(options):
    runs = []
    load_before = os.getloadavg()
    for round_index in range(options.warmup + options.runs):
        builds = options.build if round_index % 2 == 0 else list(reversed(options.build))
        for build in builds:
            result = exec_once(build)
            if result.failure:
                print(f"{build.name}: {result.failure}", file=sys.stderr)
            if round_index >= options.warmup:
                runs.append(result)
    load_after = os.getloadavg()
    print("Command line: /p (no handle); builds: " + ", ".join(f"{b.name}={b.program}" for b in options.build))
    print(f"Load average (1 min) before {load_before[0]:.1f}, after {load_after[0]:.1f}; "
          f"{os.cpu_count()} CPUs\n")
    report(options.build, ["-"], runs, sys.stdout, EXEC_METRICS)
    return 1 if any(r.failure for r in runs) else 0


if __name__ == "__main__":
    sys.exit(main())
