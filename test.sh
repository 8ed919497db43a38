#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps"
"$top/scripts/build"
cd "${VANDREL_BUILD:-$top/build}"
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
