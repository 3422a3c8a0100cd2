#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds Dedupix into build/ (extra arguments go to cmake's configure step).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
