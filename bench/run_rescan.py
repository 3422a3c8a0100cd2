#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times dedupix-cli's searches of one tree with and without its content cache, page cache warm.

Each round runs, in this order:
    no cache   --no-cache -t dup           every file read, nothing kept
    first      -t dup, on an empty cache   every file read, what was learnt kept
    second     -t dup, on that cache       heads and tails from the cache, groups compared
    trusted    --trust-cache -t dup        groups of equal whole hashes not read again
    walk       --no-cache -t zero          the walk alone: the floor of any search
and the table gives the medians of wall time, peak memory and bytes read (rchar: what the
process asked the kernel for, page cache or not), with the ratios the goals name. Every
search's duplicate groups must be the same; the script exits with 1 when they are not.

Usage: bench/run_rescan.py TREE [--cli PATH] [--runs K] [--threads N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

STEPS = ("no cache", "first", "second", "trusted", "walk")


def read_chars():
    """What this process and its reaped children have read so far (rchar)."""
    with open("/proc/self/io") as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    return 0


def run(cmd, env, out_path, time_path):
    """Wall seconds, peak KiB and bytes read of one run of cmd."""
    before = read_chars()
    started = time.monotonic()
    # The peak comes from /usr/bin/time: a child's peak counts what it had before exec, and a
    # child of this script starts as a copy of it, reports and all.
    with open(out_path, "wb") as out:
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", time_path] + cmd,
                              stdout=out, stderr=subprocess.PIPE, env=env)
    wall = time.monotonic() - started
    read = read_chars() - before
    if done.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed:\n{done.stderr.decode(errors='replace')}")
    with open(time_path) as f:
        peak = int(f.read().split()[-1])
    return wall, peak, read


def groups_of(path):
    """The duplicate groups of a dedupix-cli report in fdupes form, as sets of paths."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "surrogateescape")
    return {frozenset(g.splitlines()) for g in text.split("\n\n") if g.strip()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tree")
    parser.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..",
                                                      "build-bench", "cli", "dedupix-cli"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--threads", type=int)
    args = parser.parse_args()
    cli = os.path.realpath(args.cli)
    if not os.access(cli, os.X_OK):
        sys.exit(f"{cli} is not an executable: build it (bench/run_bench.sh does) or give --cli")
    tree = os.path.realpath(args.tree)

    work = tempfile.mkdtemp(prefix="dedupix-rescan.")
    try:
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"))
        base = [cli] + ([f"--threads={args.threads}"] if args.threads else [])
        fdupes = ["--format", "fdupes"]
        commands = {
            "no cache": base + ["--no-cache", "-t", "dup"] + fdupes + [tree],
            "first": base + ["-t", "dup"] + fdupes + [tree],
            "second": base + ["-t", "dup"] + fdupes + [tree],
            "trusted": base + ["--trust-cache", "-t", "dup"] + fdupes + [tree],
            "walk": base + ["--no-cache", "-t", "zero"] + [tree],
        }
        print(f"warming the page cache of {tree}", flush=True)
        subprocess.run(f"find {tree!r} -type f -print0 | xargs -0 cat > /dev/null",
                       shell=True, check=True)
        results = {step: [] for step in STEPS}
        reports = {}
        for r in range(args.runs):
            print(f"round {r + 1} of {args.runs}", flush=True)
            shutil.rmtree(env["XDG_CACHE_HOME"], ignore_errors=True)
            for step in STEPS:
                out = os.path.join(work, step.replace(" ", "-") + ".out")
                results[step].append(run(commands[step], env, out,
                                         os.path.join(work, "time")))
                if step != "walk":
                    reports[step] = groups_of(out)
        cache_file = os.path.join(env["XDG_CACHE_HOME"], "dedupix", "content-cache.sqlite")
        cache_bytes = os.path.getsize(cache_file) if os.path.exists(cache_file) else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)

    files = sum(len(names) for _, _, names in os.walk(tree))
    med = {s: tuple(statistics.median(v[i] for v in results[s]) for i in range(3))
           for s in STEPS}
    print(f"\n**{tree}**: {files:,} files, median of {args.runs} interleaved rounds, "
          f"page cache warm.\n")
    print("| search | wall s | × first | × walk | peak MiB | read MiB |")
    print("|---|---:|---:|---:|---:|---:|")
    for step in STEPS:
        wall, peak, read = med[step]
        print(f"| {step} | {wall:.2f} | {wall / med['first'][0]:.2f} | "
              f"{wall / med['walk'][0]:.2f} | {peak / 1024:.1f} | {read / 2**20:.1f} |")
    print(f"\ncache file: {cache_bytes / 2**20:.1f} MiB, {cache_bytes / max(files, 1):.0f} bytes "
          f"a file")
    same = all(reports[s] == reports["no cache"] for s in reports)
    print(f"groups: {len(reports['no cache'])}, "
          f"{'the same in every search' if same else 'DIFFERENT between searches'}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
