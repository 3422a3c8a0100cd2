#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times dedupix-cli against fdupes, jdupes, rmlint and rdfind on a generated tree and checks
# that all of them find the same duplicate groups. See bench/README.md.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: bench/run_bench.sh [--kind KIND] [--files N] [--large-size BYTES] [--runs K]
                          [--cache warm|cold|both] [--cold] [--skip TOOL[,TOOL]]
                          [--tree DIR] [--keep] [--summary FILE]
  --kind KIND         the tree (default mixed):
                        mixed        --files files of mixed sizes and kinds of duplicates
                        large-pairs  10 identical pairs and 10 pairs that differ in the
                                     last byte, of --large-size bytes each; a plain read
                                     of all files (cat) is timed beside the tools
                        small        --files files of 1 byte to 8 KiB, nearly all unique
                        one-size     --files files of 4096 bytes in 500 duplicate groups
  --files N           files in the tree (default: mixed 20000, small 1000000, one-size 5000)
  --large-size BYTES  bytes per file of large-pairs (default 200000000)
  --runs K            timed runs per tool and cache mode; the median is reported (default 3)
  --cache MODE        warm: every file is read once before the runs (default); cold: the
                      page cache is dropped before each run (needs root); both: each
                      round runs every tool cold, then every tool warm
  --cold              the same as --cache cold
  --skip TOOLS        leave out peers: fdupes, jdupes, rmlint, rdfind (may be repeated)
  --tree DIR          use DIR: an existing non-empty tree is reused as it is, otherwise the
                      tree is written there and kept
  --keep              keep the generated temporary tree
  --summary FILE      also write the medians and checks as JSON (run_growth.sh reads it)
Environment: DEDUPIX_CLI=path uses that binary instead of building build-bench/;
             DEDUPIX_BEFORE=path runs that (older) binary too, as "dedupix before".
EOF
}

fail_usage() {
    echo "run_bench.sh: $*" >&2
    echo "Try bench/run_bench.sh --help" >&2
    exit 2
}

kind=mixed
files=""
large_size=200000000
runs=3
cache=warm
tree=""
keep=0
summary=""
declare -A skip=()
while (($#)); do
    case "$1" in
        --kind) kind=${2:?--kind needs a kind}; shift 2 ;;
        --files) files=${2:?--files needs a number}; shift 2 ;;
        --large-size) large_size=${2:?--large-size needs a number}; shift 2 ;;
        --runs) runs=${2:?--runs needs a number}; shift 2 ;;
        --cache) cache=${2:?--cache needs warm, cold or both}; shift 2 ;;
        --cold) cache=cold; shift ;;
        --skip)
            IFS=, read -ra names <<<"${2:?--skip needs a tool}"
            for n in "${names[@]}"; do
                case "$n" in
                    fdupes|jdupes|rmlint|rdfind) skip[$n]=1 ;;
                    *) fail_usage "--skip takes fdupes, jdupes, rmlint or rdfind, not '$n'" ;;
                esac
            done
            shift 2 ;;
        --tree) tree=${2:?--tree needs a folder}; shift 2 ;;
        --keep) keep=1; shift ;;
        --summary) summary=${2:?--summary needs a file}; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) fail_usage "unknown option '$1'" ;;
    esac
done
case "$kind" in
    mixed|small|one-size) ;;
    large-pairs) [[ -z $files ]] || fail_usage "large-pairs has 40 files; it takes --large-size, not --files" ;;
    *) fail_usage "--kind takes mixed, large-pairs, small or one-size, not '$kind'" ;;
esac
[[ -z $files || $files =~ ^[1-9][0-9]*$ ]] || fail_usage "--files needs a positive number"
[[ $large_size =~ ^[1-9][0-9]*$ && $large_size -ge 2 ]] || fail_usage "--large-size needs a number of at least 2"
[[ $runs =~ ^[1-9][0-9]*$ ]] || fail_usage "--runs needs a positive number"
case "$cache" in
    warm) modes=(warm) ;;
    cold) modes=(cold) ;;
    both) modes=(cold warm) ;;
    *) fail_usage "--cache takes warm, cold or both, not '$cache'" ;;
esac
[[ -z $summary ]] || summary=$(realpath -m "$summary")

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$bench_dir/.." && pwd)

drop_caches() {
    sync
    echo 3 >/proc/sys/vm/drop_caches
}
if [[ $cache != warm ]] && ! (drop_caches) 2>/dev/null; then
    echo "run_bench.sh: the cold-cache mode drops the page cache through" \
        "/proc/sys/vm/drop_caches, which needs root" >&2
    exit 2
fi

# --- tools -----------------------------------------------------------------------------
peers=()
for tool in fdupes jdupes rmlint rdfind; do
    [[ -n ${skip[$tool]:-} ]] || peers+=("$tool")
done
need_packages=()
[[ -x /usr/bin/time ]] || need_packages+=(time)
for tool in "${peers[@]}"; do
    command -v "$tool" >/dev/null || need_packages+=("$tool")
done
if ((${#need_packages[@]})); then
    echo "installing ${need_packages[*]}"
    apt-get install -y "${need_packages[@]}" >/dev/null 2>&1 ||
        { apt-get update >/dev/null && apt-get install -y "${need_packages[@]}" >/dev/null; }
fi

if [[ -n ${DEDUPIX_CLI:-} ]]; then
    [[ -x $DEDUPIX_CLI ]] || { echo "DEDUPIX_CLI=$DEDUPIX_CLI is not an executable" >&2; exit 2; }
    dedupix=$(realpath "$DEDUPIX_CLI") # the tools run in another folder
else
    echo "building dedupix-cli (Release) in build-bench/"
    cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release \
        -DDEDUPIX_BUILD_TESTS=OFF >/dev/null
    cmake --build "$repo/build-bench" -j2 --target dedupix-cli >/dev/null
    dedupix=$repo/build-bench/cli/dedupix-cli
fi

# --- tree ------------------------------------------------------------------------------
work=$(mktemp -d /tmp/dedupix-bench-work.XXXXXX)
remove_tree=""
cleanup() {
    rm -rf "$work"
    [[ -z $remove_tree ]] || rm -rf "$remove_tree"
}
trap cleanup EXIT

tree_args=(--kind "$kind")
case "$kind" in
    large-pairs) tree_args+=(--size "$large_size"); title="large-pairs tree, files of $large_size bytes" ;;
    *) tree_args+=(${files:+--files "$files"}); title="$kind tree${files:+, --files $files}" ;;
esac
if [[ -n $tree && -d $tree && -n $(ls -A "$tree") ]]; then
    echo "reusing the tree in $tree"
    title="$kind tree in $tree"
else
    if [[ -z $tree ]]; then
        tree=$(mktemp -d /tmp/dedupix-bench-tree.XXXXXX)
        ((keep)) || remove_tree=$tree
    fi
    echo "writing the $kind tree into $tree"
    python3 "$bench_dir/make_tree.py" "$tree" "${tree_args[@]}"
fi
tree=$(realpath "$tree")
((keep)) && [[ -z $remove_tree ]] && echo "the tree stays in $tree"

# --- runs ------------------------------------------------------------------------------
# Every tool looks for duplicate regular files of size > 0 only and checks whole contents:
# fdupes -n leaves out empty files (jdupes, rmlint and rdfind do so by default), rmlint
# -T df finds nothing but duplicate files and -a paranoid compares bytes instead of hashes,
# rdfind -checksum sha256 hashes whole files after its first- and last-bytes checks.
tools=(dedupix "${peers[@]}")
if [[ -n ${DEDUPIX_BEFORE:-} ]]; then
    # An older build in the same rounds: before and after, measured in one run.
    [[ -x $DEDUPIX_BEFORE ]] || { echo "DEDUPIX_BEFORE=$DEDUPIX_BEFORE is not an executable" >&2; exit 2; }
    dedupix_before=$(realpath "$DEDUPIX_BEFORE")
    tools+=(dedupix-before)
fi
if [[ $kind == large-pairs ]]; then
    # A plain read of every byte beside: what a tool that reads every file through costs
    # (dedupix and rdfind tell the last-byte pairs apart by their ends).
    tools+=(plain-read)
    find "$tree" -type f -size +0 -print0 >"$work/files.list"
fi
# Every run is a first search: builds that keep a content cache are told not to.
# (The help is read whole first: grep -q would end the pipe early, and pipefail then fails it.)
no_cache() {
    local help
    help=$("$1" --help 2>/dev/null) || true
    if [[ $help == *--no-cache* ]]; then echo --no-cache; fi
}
dedupix_flags=($(no_cache "$dedupix"))
[[ -z ${dedupix_before:-} ]] || dedupix_before_flags=($(no_cache "$dedupix_before"))
mkdir "$work/cwd" # rmlint and rdfind may drop files into their working folder
run_tool() { # tool mode [prefix...]: runs the tool, its report goes to $work/<tool>.<mode>.out
    local name=$1 out=$work/$1.$2.out
    shift 2
    local cmd
    case "$name" in
        dedupix) cmd=("$dedupix" "${dedupix_flags[@]}" -t dup "$tree") ;;
        dedupix-before) cmd=("$dedupix_before" "${dedupix_before_flags[@]}" -t dup "$tree") ;;
        fdupes) cmd=(fdupes -r -n "$tree") ;;
        jdupes) cmd=(jdupes -r "$tree") ;;
        rmlint) cmd=(rmlint -T df -a paranoid -o "fdupes:$out" "$tree"); out=/dev/null ;;
        rdfind)
            cmd=(rdfind -makeresultsfile true -outputname "$out" -dryrun true -checksum sha256 "$tree")
            out=/dev/null ;;
        plain-read) cmd=(xargs -0 -a "$work/files.list" cat); out=/dev/null ;;
    esac
    if ! (cd "$work/cwd" && exec "$@" "${cmd[@]}" >"$out" 2>"$work/$name.err"); then
        echo "$name failed:" >&2
        tail -n 20 "$work/$name.err" >&2
        exit 1
    fi
}

warm_cache() {
    find "$tree" -type f -print0 | xargs -0 cat >/dev/null
}

if [[ $cache != cold ]]; then
    echo "warming the cache"
    warm_cache
    for t in "${tools[@]}"; do
        run_tool "$t" warm
    done
fi

declare -A wall cpu kib
for ((r = 1; r <= runs; r++)); do
    for mode in "${modes[@]}"; do
        echo "timed run $r of $runs, $mode cache"
        # A cold round leaves part of the tree cached: read it all again.
        [[ $mode == warm && $cache == both ]] && warm_cache
        for t in "${tools[@]}"; do # one run of every tool per round, so drift hits all alike
            [[ $mode == cold ]] && drop_caches
            run_tool "$t" "$mode" /usr/bin/time -f "%e %U %S %M" -o "$work/$t.time"
            read -r elapsed user sys peak <"$work/$t.time"
            key=$t.$mode
            wall[$key]+="${wall[$key]:+,}$elapsed"
            cpu[$key]+="${cpu[$key]:+,}$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')"
            kib[$key]+="${kib[$key]:+,}$peak"
        done
    done
done

results=$work/results.tsv
for t in "${tools[@]}"; do
    for mode in "${modes[@]}"; do
        case "$t" in
            dedupix) name=dedupix fmt=dedupix ;;
            dedupix-before) name="dedupix before" fmt=dedupix ;;
            rdfind) name=rdfind fmt=rdfind ;;
            plain-read) name="plain read" fmt=none ;;
            *) name=$t fmt=fdupes ;;
        esac
        key=$t.$mode
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$mode" "$fmt" "$work/$t.$mode.out" \
            "${wall[$key]}" "${cpu[$key]}" "${kib[$key]}"
    done
done >"$results"

echo
python3 "$bench_dir/compare_groups.py" "$results" --tree "$tree" --title "$title" \
    ${summary:+--summary "$summary"}
