#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets everything up, builds and runs every test, then makes and checks the Debian package. With
# --sanitize, and always in CI, the tests then run once more in build-asan/ under
# AddressSanitizer and UndefinedBehaviorSanitizer. In CI each fuzz target then runs for a minute
# (scripts/test-fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitize=false
[ "${CI:-}" = "true" ] && sanitize=true
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=true ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps.sh"
# Every include follows the direction of the layers, before anything is built.
python3 "$root/scripts/check-includes.py" "$root"
# Every source file names its licence, new ones included.
"$root/scripts/check-spdx.sh"
extra=()
[ "${CI:-}" = "true" ] && extra+=(-DDEDUPIX_WERROR=ON)
"$root/scripts/build.sh" "${extra[@]}"
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")
"$root/scripts/test-package.sh"

if $sanitize; then
  cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DDEDUPIX_SANITIZE=ON >/dev/null
  cmake --build "$root/build-asan" -j"$(nproc)"
  # Leak checking stays on: the whole suite, the window tests included, runs clean under it.
  export ASAN_OPTIONS=detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  (cd "$root/build-asan" && ctest --output-on-failure -j"$(nproc)")
fi
if [ "${CI:-}" = "true" ]; then
  "$root/scripts/test-fuzz.sh" 60
fi
