#!/usr/bin/env bash
# Sets up the machine, builds Horavelle and starts the screen saver.
# Arguments are passed to the program (for example /s, /c, /p <window id>, a face file, --size 75).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target horavelle

exec build/default/windows/src/main/horavelle "$@"
