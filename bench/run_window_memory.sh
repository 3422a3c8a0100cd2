#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak memory of the window and of the command line for the same search of one folder
# (duplicates only). Goal: the window at most twice the command line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder=${1:?usage: bench/run_window_memory.sh FOLDER}
[[ -x /usr/bin/time ]] || apt-get install -y time >/dev/null
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DDEDUPIX_BUILD_TESTS=OFF \
    -DDEDUPIX_BUILD_UI=ON >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)" --target window_memory dedupix-cli >/dev/null
cat "$(find "$folder" -type f | head -1)" >/dev/null # the same cache for both
window=$("$root/build-bench/bench/window_memory" "$folder" 0100)
cli=$( { /usr/bin/time -f '%M' "$root/build-bench/cli/dedupix-cli" -t dup "$folder" >/dev/null; } 2>&1 | tail -1)
window_kib=${window##*peak }
window_kib=${window_kib%% KiB}
echo "window:       $window"
echo "command line: peak $cli KiB"
awk -v w="$window_kib" -v c="$cli" 'BEGIN { printf "window / command line: %.2f\n", w / c }'
