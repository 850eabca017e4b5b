#!/usr/bin/env python3
"""The program on hostile faces: what it does, how long it takes, its peak memory,
and how fast it answers a signal or the mouse while it works.

  bench/hostile/make_faces.py /tmp/hostile
  bench/hostile/hostile_bench.py --program before=/path/to/old/horavelle \\
      --program after=build/default/windows/src/main/horavelle \\
      --faces /tmp/hostile --faces ../shared/fixtures --runs 3 --term-at 0.5,3 --librsvg

For every face and program, interleaved run by run (the order of the programs
alternating, so that the drift of a shared machine falls on all alike):

  start   the time to the log's "First frame rendered", or to the end of the
          program (its exit status and the last error it logged), and the peak
          resident set over --hold seconds of running (then SIGTERM);
  term    for each moment of --term-at: SIGTERM sent that many seconds after the
          start, and the time from it to the end of the program;
  mouse   (--mouse-at, on a virtual X server) the pointer moved by 300 pixels that
          many seconds after the start, and the time from it to the end.

--librsvg adds `rsvg-convert -w 800 -h 600 -a` drawing the face once: its time and
peak resident set. The program runs on SDL's offscreen driver with Mesa's software
renderer (the mouse on Xvfb), 800 x 600, with an empty Mesa shader cache; with --xvfb
the start and SIGTERM runs are on a virtual X server too, full screen at 1920 x 1080.
"""

import argparse
import contextlib
import glob
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from figures import number, split_spec, summary  # noqa: E402

FIRST_FRAME = "First frame rendered"


def environment(log_file, display=None):
    env = dict(os.environ)
    env.update({"LIBGL_ALWAYS_SOFTWARE": "1", "MESA_SHADER_CACHE_DISABLE": "true", "HORAVELLE_LOG": "info",
                "HORAVELLE_LOG_FILE": log_file, "HORAVELLE_LOG_STYLE": "never"})
    if display:
        env.update({"DISPLAY": display, "SDL_VIDEODRIVER": "x11"})
    else:
        env["SDL_VIDEODRIVER"] = "offscreen"
        env.pop("DISPLAY", None)
    return env


class Run:
    """One start of a program on a face, watched until it ends."""

    def __init__(self, program, face, display=None):
        self.log = tempfile.NamedTemporaryFile(prefix="hostile-", suffix=".log", delete=False).name
        self.started = time.monotonic()
        self.process = subprocess.Popen([program, face], env=environment(self.log, display),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.status = None
        self.rusage = None

    def elapsed(self):
        return time.monotonic() - self.started

    def poll(self):
        if self.status is None:
            pid, status, rusage = os.wait4(self.process.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
                self.rusage = rusage
                self.process.returncode = self.status
        return self.status

    def log_text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def wait_until(self, predicate, limit):
        while self.elapsed() < limit:
            if predicate() or self.poll() is not None:
                return
            time.sleep(0.005)

    def end(self, limit=30.0):
        """Waits for the end; kills the program after `limit` seconds. The seconds it took."""
        began = time.monotonic()
        while self.poll() is None:
            if time.monotonic() - began > limit:
                self.process.kill()
                _, status, self.rusage = os.wait4(self.process.pid, 0)
                self.status = os.waitstatus_to_exitcode(status)
                self.process.returncode = self.status
                return None
            time.sleep(0.002)
        return time.monotonic() - began

    def peak_mib(self):
        return self.rusage.ru_maxrss / 1024 if self.rusage else None

    def close(self):
        if self.poll() is None:
            self.process.kill()
            self.end()
        os.unlink(self.log)


def last_error(log):
    lines = [line for line in log.splitlines() if " ERROR " in line]
    return lines[-1].split("] ", 1)[-1] if lines else ""


def start(program, face, limit, hold, display=None):
    run = Run(program, face, display)
    run.wait_until(lambda: FIRST_FRAME in run.log_text(), limit)
    log = run.log_text()
    if FIRST_FRAME in log:
        seconds = run.elapsed()
        outcome = "first frame"
        run.wait_until(lambda: False, max(hold, seconds))
        if run.poll() is None:
            run.process.send_signal(signal.SIGTERM)
        run.end()
    elif run.poll() is not None:
        seconds = run.elapsed()
        status = run.status
        outcome = f"ended {status}" + (f": {last_error(log)[:110]}" if last_error(log) else "")
    else:
        seconds = None
        outcome = f"nothing within {limit:g} s"
        run.process.send_signal(signal.SIGTERM)
        run.end()
    peak = run.peak_mib()
    run.close()
    return seconds, peak, outcome


def answer_time(program, face, at, how, display=None):
    run = Run(program, face, display)
    run.wait_until(lambda: False, at)
    if run.poll() is not None:
        error = last_error(run.log_text())
        result = f"ended before ({run.status}" + (f": {error[:90]}" if error else "") + ")"
        run.close()
        return None, result
    if how == "term":
        sent = time.monotonic()
        run.process.send_signal(signal.SIGTERM)
    else:
        env = dict(os.environ, DISPLAY=display)
        subprocess.run(["xdotool", "mousemove", "100", "100"], env=env, check=False)
        time.sleep(0.05)
        sent = time.monotonic()
        subprocess.run(["xdotool", "mousemove", "400", "400"], env=env, check=False)
    took = run.end(limit=60.0)
    status = run.status
    run.close()
    if took is None:
        return None, "still running 60 s later"
    return time.monotonic() - sent if took is not None else None, f"status {status}"


def librsvg(face):
    with tempfile.NamedTemporaryFile(suffix=".png") as out:
        began = time.monotonic()
        process = subprocess.Popen(["rsvg-convert", "-w", "800", "-h", "600", "-a", face, "-o", out.name],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, rusage = os.wait4(process.pid, 0)
        return time.monotonic() - began, rusage.ru_maxrss / 1024, os.waitstatus_to_exitcode(status)


class Xvfb:
    def __enter__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24",
                                         "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        self.display = ":" + os.read(read, 64).decode().strip()
        os.close(read)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", action="append", required=True, help="NAME=PATH of a horavelle program")
    parser.add_argument("--faces", action="append", default=[], help="a folder of faces (all its .svg files)")
    parser.add_argument("--face", action="append", default=[], help="only faces whose name holds this")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--limit", type=float, default=30.0, help="seconds to wait for a first frame")
    parser.add_argument("--hold", type=float, default=10.0, help="seconds of running for the peak")
    parser.add_argument("--term-at", default="", help="moments (s) to send SIGTERM at, comma-separated")
    parser.add_argument("--mouse-at", default="", help="moments (s) to move the mouse at (Xvfb)")
    parser.add_argument("--librsvg", action="store_true")
    parser.add_argument("--no-start", action="store_true", help="skip the start runs")
    parser.add_argument("--xvfb", action="store_true",
                        help="the start and SIGTERM runs on a virtual X server too, full screen")
    args = parser.parse_args()

    programs = [split_spec(spec, "--program") for spec in args.program]
    faces = sorted(f for folder in args.faces for f in glob.glob(os.path.join(folder, "*.svg")))
    if args.face:
        faces = [f for f in faces if any(part in os.path.basename(f) for part in args.face)]
    term_at = [float(t) for t in args.term_at.split(",") if t]
    mouse_at = [float(t) for t in args.mouse_at.split(",") if t]

    for face in faces:
        name = os.path.basename(face)
        starts = {n: [] for n, _ in programs}
        answers = {(n, how, t): [] for n, _ in programs for how, ts in (("term", term_at), ("mouse", mouse_at))
                   for t in ts}
        notes = {}
        for run in range(args.runs):
            order = programs if run % 2 == 0 else list(reversed(programs))
            for label, program in order:
                with Xvfb() if args.xvfb else contextlib.nullcontext() as x:
                    display = x.display if x else None
                    if not args.no_start:
                        starts[label].append(start(program, face, args.limit, args.hold, display))
                    for t in term_at:
                        took, note = answer_time(program, face, t, "term", display)
                        answers[(label, "term", t)].append(took)
                        notes[(label, "term", t)] = note
                if mouse_at:
                    with Xvfb() as x:
                        for t in mouse_at:
                            took, note = answer_time(program, face, t, "mouse", x.display)
                            answers[(label, "mouse", t)].append(took)
                            notes[(label, "mouse", t)] = note
        print(f"\n### {name}\n")
        if args.librsvg:
            figures = [librsvg(face) for _ in range(args.runs)]
            print(f"librsvg once: {summary([f[0] for f in figures])} s, "
                  f"{summary([f[1] for f in figures])} MiB, exit {figures[-1][2]}\n")
        print("| program | to first frame or end (s) | peak (MiB) | outcome |"
              + "".join(f" {how} at {t:g} s -> end (ms) |" for (_, how, t) in answers if _ == programs[0][0]))
        print("|---|---|---|---|" + "---|" * sum(1 for k in answers if k[0] == programs[0][0]))
        for label, _ in programs:
            runs = starts[label]
            times = [r[0] for r in runs if r[0] is not None]
            peaks = [r[1] for r in runs if r[1] is not None]
            outcome = "; ".join(sorted({r[2] for r in runs}))
            cells = ""
            for key in answers:
                if key[0] != label:
                    continue
                values = [1000 * v for v in answers[key] if v is not None]
                missing = len(answers[key]) - len(values)
                cells += f" {summary(values)}" + (f" ({missing}: {notes[key]})" if missing else "") + " |"
            print(f"| {label} | {summary(times)} | {summary(peaks)} | {outcome} |{cells}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
