#!/usr/bin/env bash
# Sets everything up, builds and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
extra=()
[ "${CI:-}" = "true" ] && extra+=(-DDEDUPIX_WERROR=ON)
"$root/scripts/build.sh" "${extra[@]}"
cd "$root/build"
ctest --output-on-failure -j"$(nproc)"
