#!/usr/bin/env bash
# Sets up the machine, builds Horavelle and starts the screen saver: full screen
# with the built-in face on the current display. Arguments are passed to the
# program (for example /s, /c, /p <window id>, a face file, --size 75).
#
# Without a display (DISPLAY unset or unreachable) the screen saver runs on a
# virtual X server at 1920 x 1080 instead; after 5 s a screenshot is saved to
# build/screenshot.png and the screen saver is ended.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target horavelle

program=build/default/windows/src/main/horavelle
screenshot=build/screenshot.png

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$program" "$@"
fi

echo "No display: running the screen saver on a virtual X server at 1920x1080." >&2
rm -f "$screenshot"
displayfd=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$displayfd" 2>/dev/null &
xvfb_pid=$!
saver_pid=""
cleanup() {
  if [ -n "$saver_pid" ]; then kill "$saver_pid" 2>/dev/null || true; fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$displayfd"
}
trap cleanup EXIT

# Xvfb writes its display number once it accepts connections.
for _ in $(seq 100); do
  [ -s "$displayfd" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$displayfd" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$displayfd")"
export SDL_VIDEODRIVER=x11

"$program" "$@" &
saver_pid=$!
sleep 5
if ! kill -0 "$saver_pid" 2>/dev/null; then
  set +e
  wait "$saver_pid"
  status=$?
  saver_pid=""
  echo "The screen saver ended before the screenshot (exit status $status)." >&2
  exit "$status"
fi
import -window root "$screenshot"
echo "Screenshot saved to $screenshot" >&2

# A termination signal asks the screen saver to close its window.
kill -TERM "$saver_pid"
set +e
wait "$saver_pid"
status=$?
saver_pid=""
exit "$status"
