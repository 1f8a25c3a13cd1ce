#!/usr/bin/env bash
# Runs a command with a display: the desktop's when there is one, else a
# virtual one from xvfb-run. Without either the window tests skip, and fail
# under CI.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$@"
fi
if command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a "$@"
fi
echo "with-display: no display and no xvfb-run; window tests will not run" >&2
exec "$@"
