#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The similar-pictures bench: writes (or reuses) the picture tree of make_pictures.py, then in
# one run times findimagedupes, `dedupix-cli -t similar --similarity high` and the hash probe
# (picture_hash_probe, the hash alone) and reports pictures per second, wall time against
# findimagedupes, and the pairwise precision and recall of each tool's groups against the
# tree's truth; for the probe at every step of the threshold.
#
# Usage: bench/bench_similar.sh [--set mate|kde] [--tree DIR] [--cache DIR] [--runs K]
#   --set NAME   the photos (make_pictures.py --set; default mate)
#   --tree DIR   the tree (default /tmp/dedupix-pictures-NAME); written there if it has no
#                truth.tsv
#   --cache DIR  where the photos' package is kept (default ~/.cache/dedupix-bench-pictures)
#   --runs K     timed runs per tool, the median is shown (default 3)
# Environment: DEDUPIX_CLI=path and DEDUPIX_PROBE=path use those binaries instead of building
# them in build-bench/. dedupix's rows are left out, with the reason, while the command line
# does not search for similar pictures.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
set=mate
tree=
cache=${HOME:-/tmp}/.cache/dedupix-bench-pictures
runs=3
while (($#)); do
    case $1 in
    --set) set=$2; shift 2 ;;
    --tree) tree=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h | --help) sed -n '3,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
    esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "--runs needs a positive number" >&2; exit 2; }
tree=${tree:-/tmp/dedupix-pictures-$set}

need=()
[[ -x /usr/bin/time ]] || need+=(time)
command -v findimagedupes >/dev/null || need+=(findimagedupes)
command -v heif-enc >/dev/null || need+=(libheif-examples)
command -v convert >/dev/null || need+=(imagemagick)
if ((${#need[@]})); then
    echo "installing ${need[*]}"
    apt-get install -y "${need[@]}" >/dev/null 2>&1 ||
        { apt-get update >/dev/null && apt-get install -y "${need[@]}" >/dev/null; }
fi

build() { # target, path in the build folder
    echo "building $1 (Release) in build-bench/" >&2
    cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release \
        -DDEDUPIX_BUILD_TESTS=OFF >/dev/null || return 1
    cmake --build "$repo/build-bench" -j2 --target "$1" >/dev/null || return 1
    echo "$repo/build-bench/$2"
}
if [[ -n ${DEDUPIX_CLI:-} ]]; then
    dedupix=$(realpath "$DEDUPIX_CLI")
else
    dedupix=$(build dedupix-cli cli/dedupix-cli) || exit 1
fi
if [[ -n ${DEDUPIX_PROBE:-} ]]; then
    probe=$(realpath "$DEDUPIX_PROBE")
else
    probe=$(build picture_hash_probe bench/picture_hash_probe) || exit 1
fi

if [[ ! -f $tree/truth.tsv ]]; then
    echo "writing the picture tree into $tree"
    python3 "$repo/bench/make_pictures.py" "$tree" --set "$set" --cache "$cache"
fi
pictures=$(grep -vc '^#' "$tree/truth.tsv")
work=$(mktemp -d /tmp/dedupix-similar-work.XXXXXX)
trap 'rm -rf "$work"' EXIT

# --- timed runs, interleaved ---------------------------------------------------------------
tools=(findimagedupes dedupix probe)
declare -A skip=()
run_tool() { # tool, run number: writes the report and the time of that run
    local out=$work/$1.report err=$work/$1.err times=$work/$1.time.$2
    case $1 in
    findimagedupes) /usr/bin/time -f '%e %U %S %M' -o "$times" \
        findimagedupes -q -R "$tree/pictures" >"$out" 2>"$err" ;;
    dedupix) /usr/bin/time -f '%e %U %S %M' -o "$times" \
        "$dedupix" -t similar --similarity high --format json "$tree/pictures" >"$out" 2>"$err" ;;
    probe) /usr/bin/time -f '%e %U %S %M' -o "$times" \
        "$probe" "$tree/pictures" >"$out" 2>"$err" ;;
    esac
}
find "$tree/pictures" -type f -exec cat {} + >/dev/null # warm the cache
for ((r = 1; r <= runs; ++r)); do
    for tool in "${tools[@]}"; do
        [[ -z ${skip[$tool]:-} ]] || continue
        status=0
        run_tool "$tool" "$r" || status=$?
        if [[ $tool == dedupix ]]; then
            # Its exit code also tells whether it found groups: a report without the list of
            # similar pictures is what says it refused.
            python3 -c 'import json, sys
lists = json.load(open(sys.argv[1])).get("lists", [])
sys.exit(not any(l.get("id") == "similar" for l in lists))' "$work/dedupix.report" 2>/dev/null ||
                skip[dedupix]="dedupix-cli gave no list of similar pictures (exit code $status): $(head -n 2 "$work/dedupix.err" | cut -c1-200 | tr '\n' ' ')"
        elif ((status)); then
            echo "$tool failed (exit code $status): $(head -n 5 "$work/$tool.err")" >&2
            exit 1
        fi
    done
done

# --- tables ---------------------------------------------------------------------------------
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
column() { # tool, field number of the time file
    for f in "$work/$1".time.*; do awk -v n="$2" '{print $n}' "$f"; done | median
}
declare -A wall cpu peak
for tool in "${tools[@]}"; do
    [[ -z ${skip[$tool]:-} ]] || continue
    wall[$tool]=$(column "$tool" 1)
    cpu[$tool]=$(for f in "$work/$tool".time.*; do awk '{print $2 + $3}' "$f"; done | median)
    peak[$tool]=$(awk -v k="$(column "$tool" 4)" 'BEGIN {printf "%.1f", k / 1024}')
done

steps=()
while IFS= read -r s; do steps+=(--step "$s"); done < <("$probe" --steps)
high=$("$probe" --steps | sed -n 's/^High=//p')
evaluate() { # tool, then the evaluator's options
    local tool=$1; shift
    case $tool in
    findimagedupes) python3 "$repo/bench/eval_similar.py" "$tree" --findimagedupes "$work/findimagedupes.report" "$@" ;;
    dedupix) python3 "$repo/bench/eval_similar.py" "$tree" --dedupix-json "$work/dedupix.report" "$@" ;;
    probe) python3 "$repo/bench/eval_similar.py" "$tree" --hashes "$work/probe.report" "$@" ;;
    esac
}

echo
echo "**picture tree in $tree**: $pictures pictures, $(du -sh "$tree/pictures" | cut -f1);" \
    "median of $runs interleaved runs, warm cache; $(nproc) cores."
echo
echo "| tool | command | wall s | CPU s | peak MiB | pictures / s | wall / findimagedupes | precision | recall |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|"
for tool in "${tools[@]}"; do
    # shellcheck disable=SC2016 # the backticks are Markdown's
    case $tool in
    findimagedupes) command='`findimagedupes -q -R`' label=findimagedupes opts=() ;;
    dedupix) command='`dedupix-cli -t similar --similarity high --format json`' label=dedupix opts=() ;;
    probe) command="\`picture_hash_probe\`, grouped at High (d <= $high)" label="hash probe" opts=(--step "High=$high") ;;
    esac
    if [[ -n ${skip[$tool]:-} ]]; then
        echo "| $label | $command | — | — | — | — | — | — | — |"
        continue
    fi
    read -r precision recall < <(evaluate "$tool" "${opts[@]}" --json |
        python3 -c 'import json, sys; r = json.load(sys.stdin)[0]; print("%.3f %.3f" % (r["precision"], r["recall"]))')
    awk -v l="$label" -v c="$command" -v w="${wall[$tool]}" -v u="${cpu[$tool]}" -v p="${peak[$tool]}" \
        -v n="$pictures" -v f="${wall[findimagedupes]}" -v pr="$precision" -v rc="$recall" \
        'BEGIN {printf "| %s | %s | %.2f | %.2f | %s | %.1f | %.2f | %s | %s |\n", l, c, w, u, p, n / w, w / f, pr, rc}'
done
for tool in "${tools[@]}"; do
    if [[ -n ${skip[$tool]:-} ]]; then
        echo
        echo "$tool left out: ${skip[$tool]}"
    fi
done
echo
echo "The hash probe at every step of the threshold (its groups: every pair within the distance joined):"
echo
evaluate probe "${steps[@]}" --header --near
echo
echo "Variants found in their original's group, by kind:"
echo
python3 - "$repo/bench/eval_similar.py" "$tree" "$work" "$high" "${skip[dedupix]:+skip}" <<'EOF'
import os, sys
sys.path.insert(0, os.path.dirname(sys.argv[1]))
import eval_similar as ev
tree, work, high, skip_dedupix = sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:] != []
truth = ev.read_truth(tree)
columns = []
with open(os.path.join(work, "findimagedupes.report")) as f:
    columns.append(("findimagedupes", ev.groups_from_findimagedupes(f.read())))
if not skip_dedupix:
    with open(os.path.join(work, "dedupix.report")) as f:
        columns.append(("dedupix", ev.groups_from_dedupix(f.read())))
with open(os.path.join(work, "probe.report")) as f:
    lines = [l.split(" ", 1) for l in f if l.strip()]
columns.append((f"hash probe, High", ev.groups_from_hashes(
    [f"{h} {ev.relative(tree, p.rstrip())}" for h, p in lines], high)))
columns = [(n, [[ev.relative(tree, p) if os.path.isabs(p) else p for p in g] for g in gs])
           for n, gs in columns]
tables = [ev.kinds_table(truth, gs) for _, gs in columns]
print("| variant | " + " | ".join(n for n, _ in columns) + " |")
print("|---|" + "---:|" * len(columns))
for kind in tables[0]:
    print(f"| {kind} | " + " | ".join(f"{t[kind][0]}/{t[kind][1]}" for t in tables) + " |")
EOF
