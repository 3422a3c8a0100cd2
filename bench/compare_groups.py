#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads the timings and reports of a benchmark run, prints Markdown tables and checks that
every tool found the same duplicate groups.

The results file has one tab-separated line per tool and cache mode:
    tool  mode  format  report-file  wall[,wall...]  cpu[,cpu...]  peak-KiB[,peak-KiB...]
mode is "warm" or "cold"; cpu is user + system seconds. format is "dedupix" (dedupix-cli's
report), "fdupes" (groups of paths separated by blank lines: fdupes, jdupes and rmlint's
fdupes output), "rdfind" (rdfind's results file) or "none" (a plain read of the files, which
finds no groups). The median of the runs is shown.

The groups are checked against a reference that hashes every regular, non-empty file of the
tree, so that a difference points at the tool that is wrong. Exits with 1 when they differ.

With --growth, reads the summaries that earlier runs wrote with --summary and prints one
table of all of them.
"""

import argparse
import hashlib
import json
import os
import re
import statistics
import subprocess
import sys

ROW = re.compile(r"^\s*(-?\d+)\s+(-?\d+)\s+(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)  (.*)$")
CAPTION = re.compile(r"^(\S.*)\((\d+)\)$")
SHOWN = 5  # differences listed per tool
MODES = ("warm", "cold")
SUBJECT = "dedupix"
BASELINE = "jdupes"
PLAIN_READ = "plain read"
BEFORE = "dedupix before"  # an older build run beside the newer one (DEDUPIX_BEFORE)
TIME_GOAL = 1.5  # wall time at most this times jdupes's, and the plain read's
MEMORY_GOAL = 2.0  # peak memory at most this times jdupes's ...
MEMORY_GOAL_FILES = 200000  # ... on trees this large; fixed costs dominate smaller ones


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


def parse_rdfind(path):
    """rdfind's results file: "duptype id depth size device inode priority name" per file;
    the files of a group share the id, the first one positive, the others negative."""
    groups = {}
    for line in read_lines(path):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split(" ", 7)
        if len(fields) != 8:
            raise ValueError(f"{path}: not an rdfind result line: {line!r}")
        groups.setdefault(abs(int(fields[1])), set()).add(fields[7])
    return {frozenset(g) for g in groups.values() if len(g) > 1}


PARSERS = {"dedupix": parse_dedupix, "fdupes": parse_fdupes, "rdfind": parse_rdfind}


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            h.update(chunk)
    return h.digest()


def reference_groups(tree):
    """Duplicate groups of the tree, by size and then SHA-256 of the content, the number of
    files looked at and their bytes."""
    by_size = {}
    count = total = 0
    for folder, _, files in os.walk(tree):
        for name in files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            if os.path.stat.S_ISREG(st.st_mode) and st.st_size > 0:
                by_size.setdefault(st.st_size, []).append(path)
                count += 1
                total += st.st_size
    groups = set()
    for paths in by_size.values():
        if len(paths) < 2:
            continue
        by_hash = {}
        for path in paths:
            by_hash.setdefault(file_digest(path), []).append(path)
        groups.update(frozenset(g) for g in by_hash.values() if len(g) > 1)
    return groups, count, total


def describe(group):
    paths = sorted(group)
    try:
        size = f"{os.path.getsize(paths[0])} bytes"
    except OSError:
        size = "size unknown"
    return f"{len(paths)} files of {size}: " + ", ".join(paths[:4]) + (" ..." if len(paths) > 4 else "")


def command_output(*args):
    try:
        return subprocess.run(args, capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return ""


def machine(tree):
    """One line naming the machine: cores, CPU, memory, kernel and the tree's disk."""
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kib = int(next(line for line in f if line.startswith("MemTotal")).split()[1])
    source = command_output("df", "--output=source,fstype", tree).splitlines()
    disk = "unknown disk"
    if len(source) == 2:
        device, fstype = source[1].split()
        info = command_output("lsblk", "-dno", "ROTA,SIZE,MODEL", device).split(None, 2)
        kind = {"0": "SSD", "1": "rotational or virtual disk"}.get(info[0] if info else "", "disk")
        size = f" {info[1]}" if len(info) > 1 else ""
        model_name = f" {info[2]}" if len(info) > 2 else ""
        disk = f"{fstype} on {device} ({kind}{size}{model_name})"
    return (f"{os.cpu_count()} cores ({model}), {mem_kib / 1024 / 1024:.1f} GiB memory, "
            f"Linux {os.uname().release}, {disk}")


def read_results(path):
    """{tool: {mode: (wall, cpu, mib, runs, format, report)}} in the order of the file."""
    tools = {}
    for line in read_lines(path):
        if not line.strip():
            continue
        name, mode, fmt, report, wall, cpu, kib = line.split("\t")
        if mode not in MODES or (fmt != "none" and fmt not in PARSERS):
            raise ValueError(f"{path}: unknown mode or format in {line!r}")
        walls = [float(s) for s in wall.split(",")]
        tools.setdefault(name, {})[mode] = (
            statistics.median(walls),
            statistics.median(float(s) for s in cpu.split(",")),
            statistics.median(int(k) for k in kib.split(",")) / 1024,
            len(walls), fmt, report)
    return tools


def ratio(a, b):
    return a / b if b > 0 else float("inf")


def check_groups(tools, expected):
    """{tool: (groups, files in groups, verdict)} for every tool that reports groups, where
    the verdict is "OK" or counts what differs, and the lines that list the differences."""
    checks, lines = {}, []
    for name, modes in tools.items():
        verdicts = []
        found = None
        for mode, (*_, fmt, report) in modes.items():
            if fmt == "none":
                continue
            found = PARSERS[fmt](report)
            if found == expected:
                continue
            missing = sorted(expected - found, key=sorted)
            extra = sorted(found - expected, key=sorted)
            verdicts.append(f"{mode}: {len(missing)} missing, {len(extra)} extra")
            lines.append(f"- {name} ({mode} run): {len(missing)} groups missing, "
                         f"{len(extra)} groups not in the reference")
            for label, groups in (("missing", missing), ("extra", extra)):
                lines += [f"  - {label}: {describe(g)}" for g in groups[:SHOWN]]
        if found is not None:
            verdict = "DIFFERENT (" + "; ".join(verdicts) + ")" if verdicts else "OK"
            checks[name] = (len(found), sum(len(g) for g in found), verdict)
    return checks, lines


def print_tables(tools, modes, checks):
    both = len(modes) > 1
    head = ["tool"]
    for what in ("wall s", "CPU s", "peak MiB"):
        head += [f"{what} {m}" if both else what for m in modes]
    head += ["groups", "files in groups", "groups check"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for name, by_mode in tools.items():
        cells = [name]
        for i, fmt in enumerate(("{:.2f}", "{:.2f}", "{:.1f}")):
            cells += [fmt.format(by_mode[m][i]) if m in by_mode else "—" for m in modes]
        groups, files, verdict = checks.get(name, ("—", "—", "—"))
        cells += [str(groups), str(files), verdict]
        print("| " + " | ".join(cells) + " |")

    peers = [n for n in tools if n not in (SUBJECT, PLAIN_READ, BEFORE)]
    if SUBJECT not in tools:
        return
    print()
    head = ["ratio"]
    for what in ("wall", "CPU", "peak"):
        head += [f"{what} {m}" if both else what for m in modes]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))

    def row(label, others, named, subject=SUBJECT):
        cells = [label]
        for i in range(3):
            for m in modes:
                candidates = [n for n in others if m in tools[n]]
                if m not in tools[subject] or not candidates:
                    cells.append("—")
                    continue
                best = min(candidates, key=lambda n: tools[n][m][i])
                value = ratio(tools[subject][m][i], tools[best][m][i])
                cells.append(f"{value:.2f} ({best})" if named else f"{value:.2f}")
        print("| " + " | ".join(cells) + " |")

    if BASELINE in tools:
        row(f"{SUBJECT} / {BASELINE}", [BASELINE], False)
        if BEFORE in tools:
            row(f"{BEFORE} / {BASELINE}", [BASELINE], False, BEFORE)
    if peers:
        row(f"{SUBJECT} / best peer", peers, True)
    if PLAIN_READ in tools:
        row(f"{SUBJECT} / {PLAIN_READ}", [PLAIN_READ], False)


def print_goals(tools, modes, tree_files):
    if SUBJECT not in tools:
        return
    lines = []
    for m in modes:
        if m not in tools[SUBJECT]:
            continue
        d = tools[SUBJECT][m]
        for other, label in ((BASELINE, BASELINE), (PLAIN_READ, "a plain read")):
            if other in tools and m in tools[other]:
                r = ratio(d[0], tools[other][m][0])
                lines.append(f"wall {m} at most {TIME_GOAL} × {label}: {r:.2f}, "
                             f"{'met' if r <= TIME_GOAL else 'MISSED'}")
        if BASELINE in tools and m in tools[BASELINE]:
            r = ratio(d[2], tools[BASELINE][m][2])
            if tree_files >= MEMORY_GOAL_FILES:
                lines.append(f"peak memory {m} at most {MEMORY_GOAL} × {BASELINE}: {r:.2f}, "
                             f"{'met' if r <= MEMORY_GOAL else 'MISSED'}")
    if lines:
        print()
        print("Goals: " + "; ".join(lines) + ".")


def single_run(args):
    tools = read_results(args.results)
    modes = [m for m in MODES if any(m in t for t in tools.values())]
    expected, tree_files, tree_bytes = reference_groups(args.tree)
    runs = max(v[3] for t in tools.values() for v in t.values())
    title = args.title or os.path.basename(os.path.normpath(args.tree))
    print(f"**{title}**: {tree_files:,} files, {tree_bytes / 1024 / 1024:,.1f} MiB, "
          f"{len(expected):,} duplicate groups; {' and '.join(modes)} cache, median of "
          f"{runs} interleaved runs.")
    print()
    print(f"Machine: {machine(args.tree)}.")
    print()
    checks, differences = check_groups(tools, expected)
    print_tables(tools, modes, checks)
    print_goals(tools, modes, tree_files)
    wrong = [n for n, c in checks.items() if c[2] != "OK"]
    print()
    if wrong:
        print(f"Groups: DIFFERENT from the reference ({len(expected)} groups, "
              f"{sum(len(g) for g in expected)} files) for {', '.join(wrong)}:")
        print("\n".join(differences))
    else:
        print(f"Groups: OK, every tool found the reference's {len(expected)} groups.")
    if args.summary:
        summary = {"title": title, "files": tree_files, "bytes": tree_bytes,
                   "modes": modes,
                   "tools": {n: {m: list(v[:3]) for m, v in t.items()} for n, t in tools.items()},
                   "checks": {n: c[2] for n, c in checks.items()}}
        with open(args.summary, "w") as f:
            json.dump(summary, f)
    return 1 if wrong else 0


def growth(paths):
    summaries = []
    for path in paths:
        with open(path) as f:
            summaries.append(json.load(f))
    modes = [m for m in MODES if any(m in s["modes"] for s in summaries)]
    both = len(modes) > 1
    head = ["files"] + (["cache"] if both else []) + [
        "tool", "wall s", "CPU s", "peak MiB",
        f"wall / {BASELINE}", f"CPU / {BASELINE}", f"peak / {BASELINE}", "groups check"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    wrong = False
    for s in summaries:
        for m in modes:
            base = s["tools"].get(BASELINE, {}).get(m)
            for name, by_mode in s["tools"].items():
                if m not in by_mode:
                    continue
                v = by_mode[m]
                rel = [f"{ratio(v[i], base[i]):.2f}" if base else "—" for i in range(3)]
                check = s["checks"].get(name, "—")
                wrong |= check not in ("OK", "—")
                cells = ([f"{s['files']:,}"] + ([m] if both else []) +
                         [name, f"{v[0]:.2f}", f"{v[1]:.2f}", f"{v[2]:.1f}"] + rel + [check])
                print("| " + " | ".join(cells) + " |")
    return 1 if wrong else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", nargs="+",
                        help="the results file; with --growth, the summaries")
    parser.add_argument("--tree", help="the tree the tools searched")
    parser.add_argument("--title", help="what the tables are about (default: the tree's name)")
    parser.add_argument("--summary", help="also write the medians and checks to this file")
    parser.add_argument("--growth", action="store_true",
                        help="print one table of the summaries given")
    args = parser.parse_args()
    if args.growth:
        return growth(args.results)
    if len(args.results) != 1 or not args.tree:
        parser.error("give one results file and --tree")
    args.results = args.results[0]
    return single_run(args)


if __name__ == "__main__":
    sys.exit(main())
