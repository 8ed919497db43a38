#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps"
"$top/scripts/build"
cd "${VANDREL_BUILD:-$top/build}"
# The tests wait on programs, peers and timers far more than they compute
# (some 125 processor-seconds in 1,100 test-seconds), so at least eight run
# at once whatever the number of processors.
jobs=$(nproc)
if (( jobs < 8 )); then jobs=8; fi
ctest --output-on-failure -j "$jobs" --timeout 600 "$@"
