#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the result-list operations on 200,000 rows, or as many as given (goal at 1,000,000: each
# at most 1 s, and no stretch of more than 100 ms in which the window does not get to its events).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DDEDUPIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)" --target list_bench
"$root/build-bench/bench/list_bench" "${1:-200000}"
