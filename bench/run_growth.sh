#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How the tools grow with the tree: runs run_bench.sh on trees of several sizes and prints
# one table of them all. See bench/README.md.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: bench/run_growth.sh [--steps N,N,...] [--kind mixed|small] [--trees DIR]
                           [run_bench.sh options: --runs K --cache MODE --cold --skip TOOLS]
  --steps LIST   files per tree (default 100000,300000,1000000)
  --kind KIND    mixed (default) or small trees
  --trees DIR    keep the trees in DIR/<kind>-<files> and reuse them on later runs;
                 without it each tree is removed after its step
The tables of each step are printed as they come, the growth table at the end.
Exits with 1 when a tool found other groups than the reference in any step.
EOF
}

fail_usage() {
    echo "run_growth.sh: $*" >&2
    echo "Try bench/run_growth.sh --help" >&2
    exit 2
}

steps=100000,300000,1000000
kind=mixed
trees=""
pass=()
while (($#)); do
    case "$1" in
        --steps) steps=${2:?--steps needs a list}; shift 2 ;;
        --kind) kind=${2:?--kind needs mixed or small}; shift 2 ;;
        --trees) trees=${2:?--trees needs a folder}; shift 2 ;;
        --runs|--cache|--skip) pass+=("$1" "${2:?$1 needs a value}"); shift 2 ;;
        --cold) pass+=("$1"); shift ;;
        -h|--help) usage; exit 0 ;;
        *) fail_usage "unknown option '$1'" ;;
    esac
done
[[ $kind == mixed || $kind == small ]] || fail_usage "--kind takes mixed or small, not '$kind'"
IFS=, read -ra sizes <<<"$steps"
((${#sizes[@]})) || fail_usage "--steps needs at least one number"
for n in "${sizes[@]}"; do
    [[ $n =~ ^[1-9][0-9]*$ ]] || fail_usage "--steps takes numbers separated by commas, not '$steps'"
done

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$bench_dir/.." && pwd)
if [[ -z ${DEDUPIX_CLI:-} ]]; then
    echo "building dedupix-cli (Release) in build-bench/"
    cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release \
        -DDEDUPIX_BUILD_TESTS=OFF >/dev/null
    cmake --build "$repo/build-bench" -j2 --target dedupix-cli >/dev/null
    export DEDUPIX_CLI=$repo/build-bench/cli/dedupix-cli
fi

work=$(mktemp -d /tmp/dedupix-growth.XXXXXX)
trap 'rm -rf "$work"' EXIT

status=0
summaries=()
for n in "${sizes[@]}"; do
    echo
    echo "### $kind tree, $n files"
    tree_args=()
    [[ -z $trees ]] || tree_args=(--tree "$trees/$kind-$n")
    # A step whose groups differ still counts: the growth table says so.
    "$bench_dir/run_bench.sh" --kind "$kind" --files "$n" "${tree_args[@]}" "${pass[@]}" \
        --summary "$work/$n.json" || status=1
    [[ -f $work/$n.json ]] || { echo "run_growth.sh: the step of $n files failed" >&2; exit 1; }
    summaries+=("$work/$n.json")
done

echo
echo "### Growth: $kind trees"
echo
python3 "$bench_dir/compare_groups.py" --growth "${summaries[@]}" || status=1
exit $status
