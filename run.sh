#!/usr/bin/env bash
# Installs what is missing, builds, and runs Vandrel on the demo
# configuration in ./demo-home (created on first run): the main window when a
# display exists, else headless as the service.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps"
"$top/scripts/build" --target vandrel
export VANDREL_HOME="$top/demo-home"
"$top/scripts/demo-setup" "$VANDREL_HOME"
program="${VANDREL_BUILD:-$top/build}/src/vandrel"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  # -regstart: processing starts by itself once loading is done, as after a log-on start.
  exec "$program" -regstart "$@"
fi
exec "$program" -service "$@"
