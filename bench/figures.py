"""What the benchmark drivers share: the figures they print and the way they run a program
that may hang.

The drivers in bench/*/ import it with their parent folder on the path."""

import os
import signal
import statistics
import subprocess
import sys
import threading


def summary(values):
    """median (min-max, n=runs) of a benchmark's runs, or "-" without any."""
    if not values:
        return "-"
    median = statistics.median(values)
    return f"{number(median)} ({number(min(values))}-{number(max(values))}, n={len(values)})"


def number(value):
    """A figure to about three significant digits; a whole number as it is."""
    if float(value).is_integer() and abs(value) < 1e6:
        return str(int(value))
    if value >= 100:
        return f"{value:.0f}"
    if value >= 10:
        return f"{value:.1f}"
    if value >= 1:
        return f"{value:.2f}"
    return f"{value:.3g}"


def split_spec(spec, option):
    """NAME=PATH of an option such as --build, or the end of the driver with what is wrong."""
    name, _, path = spec.partition("=")
    if not path:
        sys.exit(f"{option} wants NAME=PATH, got {spec}")
    return name, path


def run_killable(command, timeout, env=None):
    """Runs a command in a session of its own, killed with all it started after `timeout`
    seconds: (exit status, standard output)."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               start_new_session=True, env=env)
    timer = threading.Timer(timeout, lambda: os.killpg(process.pid, signal.SIGKILL))
    timer.start()
    try:
        output = process.stdout.read()
        process.wait()
    finally:
        timer.cancel()
        process.stdout.close()
    return process.returncode, output
