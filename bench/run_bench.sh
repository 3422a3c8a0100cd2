#!/usr/bin/env bash
# Times dedupix-cli against fdupes, jdupes and rmlint on a generated tree and checks that
# all of them find the same duplicate groups. See bench/README.md.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: bench/run_bench.sh [--files N] [--runs K] [--tree DIR] [--keep]
  --files N   files in the generated tree (default 20000)
  --runs K    timed runs per tool; the median is reported (default 3)
  --tree DIR  use DIR: an existing non-empty tree is reused as it is, otherwise the tree
              is written there and kept
  --keep      keep the generated temporary tree
Environment: DEDUPIX_CLI=path uses that binary instead of building build-bench/.
EOF
}

files=20000
runs=3
tree=""
keep=0
while (($#)); do
    case "$1" in
        --files) files=${2:?--files needs a number}; shift 2 ;;
        --runs) runs=${2:?--runs needs a number}; shift 2 ;;
        --tree) tree=${2:?--tree needs a folder}; shift 2 ;;
        --keep) keep=1; shift ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
[[ $files =~ ^[0-9]+$ && $runs =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$bench_dir/.." && pwd)

# --- tools -----------------------------------------------------------------------------
need_packages=()
[[ -x /usr/bin/time ]] || need_packages+=(time)
for tool in fdupes jdupes rmlint; do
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

if [[ -n $tree && -d $tree && -n $(ls -A "$tree") ]]; then
    echo "reusing the tree in $tree"
else
    if [[ -z $tree ]]; then
        tree=$(mktemp -d /tmp/dedupix-bench-tree.XXXXXX)
        ((keep)) || remove_tree=$tree
    fi
    echo "writing $files files into $tree"
    python3 "$bench_dir/make_tree.py" "$tree" --files "$files"
fi
tree=$(realpath "$tree")
((keep)) && [[ -z $remove_tree ]] && echo "the tree stays in $tree"

# --- runs ------------------------------------------------------------------------------
# Every tool compares byte by byte and looks for duplicate regular files of size > 0 only:
# fdupes -n leaves out empty files (jdupes and rmlint do so by default), rmlint -T df finds
# nothing but duplicate files and -a paranoid compares content instead of hashes.
mkdir "$work/cwd" # rmlint may drop files into its working folder
run_tool() { # name [prefix...]: runs the tool, its report goes to $work/<name>.out
    local name=$1 out=$work/$1.out
    shift
    local cmd
    case "$name" in
        dedupix) cmd=("$dedupix" -t dup "$tree") ;;
        fdupes) cmd=(fdupes -r -n "$tree") ;;
        jdupes) cmd=(jdupes -r "$tree") ;;
        rmlint) cmd=(rmlint -T df -a paranoid -o "fdupes:$out" "$tree"); out=/dev/null ;;
    esac
    if ! (cd "$work/cwd" && exec "$@" "${cmd[@]}" >"$out" 2>"$work/$name.err"); then
        echo "$name failed:" >&2
        tail -n 20 "$work/$name.err" >&2
        exit 1
    fi
}
tools=(dedupix fdupes jdupes rmlint)

echo "warming the cache"
find "$tree" -type f -print0 | xargs -0 cat >/dev/null
for t in "${tools[@]}"; do
    run_tool "$t"
done

declare -A secs kib
for ((r = 1; r <= runs; r++)); do
    echo "timed run $r of $runs"
    for t in "${tools[@]}"; do # one run of every tool per round, so drift hits all alike
        run_tool "$t" /usr/bin/time -f "%e %M" -o "$work/$t.time"
        read -r s k <"$work/$t.time"
        secs[$t]+="${secs[$t]:+,}$s"
        kib[$t]+="${kib[$t]:+,}$k"
    done
done

results=$work/results.tsv
for t in "${tools[@]}"; do
    fmt=fdupes
    [[ $t == dedupix ]] && fmt=dedupix
    printf '%s\t%s\t%s\t%s\t%s\n' "$t" "$fmt" "$work/$t.out" "${secs[$t]}" "${kib[$t]}"
done >"$results"

echo
python3 "$bench_dir/compare_groups.py" "$results" --tree "$tree"
