#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What comparing again before acting costs: dedupix-cli marks every duplicate but the newest and
# runs the whole act as a dry run (search, marks, the identity check of every marked file and
# its kept copy), once plainly, once with --verify (each marked file and its copy read again),
# and once from the saved list (--load, which always compares). Nothing is moved.
#   bench/run_verify.sh [--files N] [--runs K] [--tree DIR]
# Environment: DEDUPIX_CLI=path uses that binary instead of building build-bench/.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
files=20000
runs=3
tree=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --files) files=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --tree) tree=$2; shift 2 ;;
        *) echo "usage: $0 [--files N] [--runs K] [--tree DIR]" >&2; exit 2 ;;
    esac
done
command -v /usr/bin/time >/dev/null || "$repo/scripts/install-deps.sh" time
if [[ -n ${DEDUPIX_CLI:-} ]]; then
    dedupix=$(realpath "$DEDUPIX_CLI")
else
    cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release -DDEDUPIX_BUILD_UI=OFF \
        >/dev/null
    cmake --build "$repo/build-bench" -j2 --target dedupix-cli >/dev/null
    dedupix=$repo/build-bench/cli/dedupix-cli
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ -z $tree ]]; then
    tree=$work/tree
    python3 "$repo/bench/make_tree.py" "$tree" --files "$files" >/dev/null
fi
"$dedupix" -t dup --save "$work/list.Dedupix" "$tree" >/dev/null 2>&1
find "$tree" -type f -exec cat {} + >/dev/null # warm cache for every run

declare -A cmd=(
    [act]="$dedupix -t dup --keep newest --trash --dry-run $tree"
    [act-verify]="$dedupix -t dup --keep newest --trash --dry-run --verify $tree"
    [load]="$dedupix --load $work/list.Dedupix --mark older --trash --dry-run"
)
order=(act act-verify load)
declare -A times
for ((r = 0; r < runs; r++)); do
    for name in "${order[@]}"; do
        /usr/bin/time -f "%e %M" -o "$work/t" ${cmd[$name]} >/dev/null 2>&1 || true
        times[$name]+="$(cat "$work/t");"
    done
done
median() { tr ';' '\n' | sed '/^$/d' | sort -n -k1,1 | awk '{a[NR]=$0} END {print a[int((NR+1)/2)]}'; }
marked=$("$dedupix" -t dup --keep newest --trash --dry-run "$tree" 2>/dev/null | wc -l)
echo "Tree: $files files; $marked marked files; warm cache; median of $runs runs."
echo
echo "| run | wall s | peak MiB | wall ÷ act |"
echo "|---|---|---|---|"
base=$(echo "${times[act]}" | median | cut -d' ' -f1)
for name in "${order[@]}"; do
    read -r wall kib < <(echo "${times[$name]}" | median)
    printf '| %s | %s | %.0f | %.2f |\n' "$name" "$wall" "$(echo "$kib / 1024" | bc -l)" \
        "$(echo "$wall / $base" | bc -l)"
done
