#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sharing the data of duplicate files on btrfs: dedupix-cli against jdupes -B and duperemove.
# Makes a btrfs image on a loop device, and for each tool writes N pairs (default 10) of
# identical random files of M MiB (default 200) afresh (nothing shared yet), runs the tool once
# and measures its wall time and the space it gave back (free space after a file system sync,
# before and after). Needs root.
#   bench/bench_link.sh [--pairs N] [--size MiB]
# Environment: DEDUPIX_CLI=path to dedupix-cli (dedupix is skipped without it);
# DEDUPIX_LINK_ARGS replaces its arguments before the folder (default "-t dup --keep oldest
# --link shared").
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
pairs=10
size_mb=200
while [[ $# -gt 0 ]]; do
    case "$1" in
        --pairs) pairs=$2; shift 2 ;;
        --size) size_mb=$2; shift 2 ;;
        *) echo "usage: $0 [--pairs N] [--size MiB]" >&2; exit 2 ;;
    esac
done
if [[ $(id -u) -ne 0 ]]; then
    echo "$0 needs root: it mounts a btrfs image on a loop device" >&2
    exit 1
fi
command -v mkfs.btrfs >/dev/null || "$repo/scripts/install-deps.sh" btrfs-progs
command -v jdupes >/dev/null || "$repo/scripts/install-deps.sh" jdupes
command -v duperemove >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq duperemove >/dev/null 2>&1 || true

work=$(mktemp -d)
mnt=$work/mnt
loop=""
cleanup() {
    if mountpoint -q "$mnt"; then
        umount "$mnt" || umount -l "$mnt"
    fi
    [[ -n $loop ]] && losetup -d "$loop" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Room for all pairs with a third to spare, and btrfs' own minimum.
image_mb=$((pairs * size_mb * 2 * 4 / 3 + 512))
truncate -s "${image_mb}M" "$work/image"
mkfs.btrfs -q -f "$work/image" >/dev/null 2>&1
loop=$(losetup --find --show "$work/image")
mkdir "$mnt"
mount "$loop" "$mnt"

free_bytes() {
    sync -f "$mnt"
    stat -f -c '%a * %S' "$mnt" | xargs expr
}

# Fresh pairs for every tool: the files of one tool's run must not already share anything.
write_pairs() {
    rm -rf "$mnt/data"
    mkdir "$mnt/data"
    for ((i = 0; i < pairs; i++)); do
        head -c "${size_mb}M" /dev/urandom >"$mnt/data/file$i-a"
        cp --reflink=never "$mnt/data/file$i-a" "$mnt/data/file$i-b"
    done
    sync -f "$mnt"
}

declare -a names=() seconds=() freed=() statuses=()
run_tool() {
    local name=$1
    shift
    write_pairs
    local before after start end status=0
    before=$(free_bytes)
    start=$(date +%s.%N)
    "$@" >"$work/$name.log" 2>&1 || status=$?
    end=$(date +%s.%N)
    after=$(free_bytes)
    if [[ $status -ne 0 ]]; then
        echo "$name exited with $status:" >&2
        tail -5 "$work/$name.log" >&2
    fi
    names+=("$name")
    statuses+=("$status")
    seconds+=("$(awk "BEGIN { print $end - $start }")")
    freed+=("$(((after - before) / 1048576))")
}

if [[ -n ${DEDUPIX_CLI:-} && -x ${DEDUPIX_CLI:-} ]]; then
    read -ra link_args <<<"${DEDUPIX_LINK_ARGS:--t dup --keep oldest --link shared}"
    run_tool dedupix "$DEDUPIX_CLI" "${link_args[@]}" "$mnt/data"
else
    echo "dedupix skipped: DEDUPIX_CLI does not name an executable dedupix-cli" >&2
fi
run_tool jdupes jdupes -r -B "$mnt/data"
if command -v duperemove >/dev/null; then
    run_tool duperemove duperemove -dr "$mnt/data"
else
    echo "duperemove skipped: it is not installed and apt-get could not install it" >&2
fi

jdupes_seconds=""
for i in "${!names[@]}"; do
    [[ ${names[$i]} == jdupes ]] && jdupes_seconds=${seconds[$i]}
done
echo
echo "$pairs pairs of $size_mb MiB on btrfs ($((pairs * size_mb)) MiB to free)"
echo
echo "| tool | seconds | MiB freed | time / jdupes |"
echo "|---|---:|---:|---:|"
for i in "${!names[@]}"; do
    if [[ ${statuses[$i]} -ne 0 ]]; then
        printf '| %s | failed (exit %d) | %d | |\n' "${names[$i]}" "${statuses[$i]}" "${freed[$i]}"
        continue
    fi
    printf '| %s | %.2f | %d | %.2f |\n' "${names[$i]}" "${seconds[$i]}" "${freed[$i]}" \
        "$(awk "BEGIN { print ${seconds[$i]} / ${jdupes_seconds:-0} }" 2>/dev/null || echo 0)"
done
