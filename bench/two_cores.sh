#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command as on a machine of two cores, where the goals of bench/README.md are set: on
# the first two cores only (taskset), and with every program it starts told that the machine has
# two (get_nprocs, which std::thread::hardware_concurrency asks), so that dedupix-cli starts the
# threads it would start there, two to compare and four to read, and so do the peers.
#   bench/two_cores.sh bench/run_bench.sh --kind small --cache both
set -euo pipefail
[[ $# -ge 1 ]] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
shim="$root/build-bench/two-cores.so"
if [[ ! -f $shim ]]; then
    mkdir -p "$root/build-bench"
    printf 'int get_nprocs(void) { return 2; }\nint get_nprocs_conf(void) { return 2; }\n' |
        cc -shared -fPIC -O2 -x c -o "$shim" -
fi
export LD_PRELOAD="$shim${LD_PRELOAD:+:$LD_PRELOAD}"
exec taskset -c 0,1 "$@"
