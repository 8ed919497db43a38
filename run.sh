#!/usr/bin/env bash
# Installs what is missing, builds, and runs Vandrel headless on the demo
# configuration in ./demo-home (created on first run).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps"
"$top/scripts/build" --target vandrel
export VANDREL_HOME="$top/demo-home"
"$top/scripts/demo-setup" "$VANDREL_HOME"
exec "${VANDREL_BUILD:-$top/build}/src/vandrel" -service "$@"
