#!/usr/bin/env python3
"""Reads the timings and outputs of the benchmark runs, prints the table and checks that
every tool found the same duplicate groups.

The results file has one tab-separated line per tool:
    name  format  output-file  seconds[,seconds...]  peak-KiB[,peak-KiB...]
format is "dedupix" (dedupix-cli's report) or "fdupes" (groups of paths separated by blank
lines: fdupes, jdupes and rmlint's fdupes output). The median of the runs is shown.

The groups are also checked against a reference that hashes every regular, non-empty file
of the tree, so that a difference points at the tool that is wrong.
Exits with 1 when the groups differ.
"""

import argparse
import hashlib
import os
import re
import statistics
import sys

ROW = re.compile(r"^\s*(-?\d+)\s+(-?\d+)\s+(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)  (.*)$")
CAPTION = re.compile(r"^(\S.*)\((\d+)\)$")
SHOWN = 5  # differences listed per tool


def read_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "surrogateescape").splitlines()


def parse_dedupix(path):
    groups = {}
    section = None
    for line in read_lines(path):
        caption = CAPTION.match(line)
        if caption:
            section = caption.group(1)
            continue
        row = ROW.match(line)
        if row and section == "Duplicates":
            groups.setdefault(row.group(1), set()).add(row.group(4))
    return {frozenset(g) for g in groups.values()}


def parse_fdupes(path):
    groups, current = set(), []
    for line in read_lines(path) + [""]:
        if line.strip():
            current.append(line)
        elif current:
            groups.add(frozenset(current))
            current = []
    return groups


def reference_groups(tree):
    """Duplicate groups of the tree, by size and then SHA-256 of the content, and the number
    of files looked at."""
    by_size = {}
    count = 0
    for folder, _, files in os.walk(tree):
        for name in files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            if os.path.stat.S_ISREG(st.st_mode) and st.st_size > 0:
                by_size.setdefault(st.st_size, []).append(path)
                count += 1
    groups = set()
    for paths in by_size.values():
        if len(paths) < 2:
            continue
        by_hash = {}
        for path in paths:
            with open(path, "rb") as f:
                by_hash.setdefault(hashlib.sha256(f.read()).digest(), []).append(path)
        groups.update(frozenset(g) for g in by_hash.values() if len(g) > 1)
    return groups, count


def describe(group):
    paths = sorted(group)
    try:
        size = f"{os.path.getsize(paths[0])} bytes"
    except OSError:
        size = "size unknown"
    return f"{len(paths)} files of {size}: " + ", ".join(paths[:4]) + (" ..." if len(paths) > 4 else "")


def report_difference(name, found, expected):
    missing = sorted(expected - found, key=sorted)
    extra = sorted(found - expected, key=sorted)
    print(f"  {name}: {len(missing)} groups missing, {len(extra)} groups not in the reference")
    for label, groups in (("missing", missing), ("extra", extra)):
        for g in groups[:SHOWN]:
            print(f"    {label}: {describe(g)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("--tree", required=True)
    args = parser.parse_args()

    rows = []
    for line in read_lines(args.results):
        if not line.strip():
            continue
        name, fmt, output, secs, kib = line.split("\t")
        groups = parse_dedupix(output) if fmt == "dedupix" else parse_fdupes(output)
        secs = statistics.median(float(s) for s in secs.split(","))
        mib = statistics.median(int(k) for k in kib.split(",")) / 1024
        rows.append((name, secs, mib, groups))

    print(f"{'tool':<10} {'wall s':>8} {'peak MiB':>9} {'groups':>8} {'files':>8}")
    for name, secs, mib, groups in rows:
        print(f"{name:<10} {secs:>8.2f} {mib:>9.1f} {len(groups):>8} "
              f"{sum(len(g) for g in groups):>8}")

    expected, tree_files = reference_groups(args.tree)
    timing = {name: (secs, mib) for name, secs, mib, _ in rows}
    if "dedupix" in timing and "jdupes" in timing:
        (ds, dm), (js, jm) = timing["dedupix"], timing["jdupes"]
        time_ratio = ds / js if js > 0 else float("inf")
        mem_ratio = dm / jm if jm > 0 else float("inf")
        # The memory goal is set for large trees only: on small ones fixed costs dominate.
        mem_goal = (f"goal <= 2: {'met' if mem_ratio <= 2 else 'MISSED'}"
                    if tree_files >= 200000 else "goal <= 2 applies from 200,000 files")
        print(f"dedupix/jdupes: time {time_ratio:.2f} (goal <= 1.5: "
              f"{'met' if time_ratio <= 1.5 else 'MISSED'}), memory {mem_ratio:.2f} ({mem_goal})")

    wrong = [(name, groups) for name, _, _, groups in rows if groups != expected]
    if not wrong:
        print(f"groups: OK, all tools found the same {len(expected)} groups")
        return 0
    print(f"groups: DIFFERENT (reference: {len(expected)} groups, "
          f"{sum(len(g) for g in expected)} files)")
    for name, groups in wrong:
        report_difference(name, groups, expected)
    return 1


if __name__ == "__main__":
    sys.exit(main())
