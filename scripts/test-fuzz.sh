#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a while (60 s, or the
# seconds given) on a copy of its seeds from fuzz/corpus/<target without fuzz_>/, so that the
# repository's seeds stay as they are. A crash, a leak or a time-out fails the script; libFuzzer
# leaves the input that did it in build-fuzz/artifacts/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDEDUPIX_BUILD_FUZZERS=ON -DDEDUPIX_BUILD_TESTS=OFF -DDEDUPIX_BUILD_UI=OFF \
  -DDEDUPIX_WERROR=ON >/dev/null
targets=(fuzz_pe_version fuzz_result_list fuzz_cli_options fuzz_picture_decoder)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
  corpus="$scratch/${target#fuzz_}"
  cp -r "$root/fuzz/corpus/${target#fuzz_}" "$corpus"
  echo "== $target for ${seconds} s"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$corpus" 2>"$scratch/log" ||
    { tail -n 60 "$scratch/log" >&2; echo "$target failed" >&2; exit 1; }
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$scratch/log" || true
done
