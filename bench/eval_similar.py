#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Pairwise precision and recall of similar-picture groups against the picture tree's truth.

TREE is the folder make_pictures.py wrote: TREE/pictures holds the pictures, TREE/truth.tsv
the truth. A pair of pictures is true when both are variants of the same original (truth.tsv, written by
make_pictures.py). A tool's pairs are all pairs within each group it found. Precision is the
share of its pairs that are true, recall the share of true pairs it found.

The groups come from one of:
  --hashes FILE      `HASH PATH` lines (picture_hash_probe): grouped here, every pair within
                     the distance of each --step NAME=DISTANCE joined (connected groups, as
                     GroupSimilar groups them);
  --findimagedupes FILE  findimagedupes' output, a group per line, paths split by blanks;
  --dedupix-json FILE    `dedupix-cli -t similar --format json`: the list with id "similar".

Prints a Markdown table row per step (or one for the tool); --kinds adds a table of how many
variants of each kind ended up in their original's group, --wrong lists wrong pairs, --near
(with --hashes) counts the pairs of unrelated pictures at each small distance: the tail that
decides precision in a collection far larger than the tree.
"""
import argparse
import itertools
import json
import os
import sys
from collections import defaultdict


def read_truth(tree):
    truth = {}
    with open(os.path.join(tree, "truth.tsv")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            path, original, kind = line.rstrip("\n").split("\t")
            truth[path] = (None if original == "-" else original, kind)
    return truth


def relative(tree, path):
    return os.path.relpath(os.path.realpath(path), os.path.realpath(os.path.join(tree, "pictures")))


def groups_from_hashes(lines, distance):
    items = []
    for line in lines:
        value, path = line.rstrip("\n").split(" ", 1)
        items.append((int(value, 16), path))
    root = list(range(len(items)))

    def find(x):
        while root[x] != x:
            root[x] = root[root[x]]
            x = root[x]
        return x

    for i, j in itertools.combinations(range(len(items)), 2):
        if bin(items[i][0] ^ items[j][0]).count("1") <= distance:
            root[find(i)] = find(j)
    groups = defaultdict(list)
    for i, (_, path) in enumerate(items):
        groups[find(i)].append(path)
    return [g for g in groups.values() if len(g) > 1]


def unrelated_distances(truth, lines):
    """How many pairs of pictures that are not variants of one original lie at each distance."""
    items = []
    for line in lines:
        value, path = line.split(" ", 1)
        items.append((int(value, 16), truth.get(path, (None, ""))[0]))
    counts = defaultdict(int)
    for (a, oa), (b, ob) in itertools.combinations(items, 2):
        if oa is None or oa != ob:
            counts[bin(a ^ b).count("1")] += 1
    return counts


def groups_from_findimagedupes(text):
    return [line.split() for line in text.splitlines() if len(line.split()) > 1]


def groups_from_dedupix(text):
    report = json.loads(text)
    for listed in report.get("lists", []):
        if listed.get("id") == "similar":
            groups = [g.get("files", []) for g in listed.get("groups", [])]
            # Every file should tell its similarity to the group and its size in pixels.
            lacking = sum(1 for g in groups for f in g
                          if not all(k in f for k in ("similarity", "width", "height")))
            if lacking:
                print(f"{lacking} files in the report lack similarity, width or height",
                      file=sys.stderr)
            return [[f["path"] for f in g] for g in groups]
    raise ValueError("no list with id \"similar\" in the report")


def pairs_of(groups):
    pairs = set()
    for g in groups:
        for a, b in itertools.combinations(sorted(set(g)), 2):
            pairs.add((a, b))
    return pairs


def measure(truth, groups):
    found = pairs_of(groups)
    members = defaultdict(list)
    for path, (original, _) in truth.items():
        if original:
            members[original].append(path)
    true = pairs_of(members.values())
    hits = len(found & true)
    return {
        "groups": len(groups),
        "files": sum(len(g) for g in groups),
        "pairs": len(found),
        "true_pairs": len(true),
        "precision": hits / len(found) if found else 1.0,
        "recall": hits / len(true) if true else 1.0,
        "wrong": sorted(found - true),
    }


def kinds_table(truth, groups):
    """For each kind of variant: in how many cases it shares a group with its original."""
    group_of = {}
    for n, g in enumerate(groups):
        for p in g:
            group_of[p] = n
    originals = {o: p for p, (o, k) in truth.items() if k == "original"}
    found, total = defaultdict(int), defaultdict(int)
    for path, (original, kind) in truth.items():
        if not original or kind == "original":
            continue
        total[kind] += 1
        g = group_of.get(path)
        found[kind] += g is not None and g == group_of.get(originals[original])
    return {k: (found[k], total[k]) for k in total}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tree")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--hashes")
    source.add_argument("--findimagedupes")
    source.add_argument("--dedupix-json")
    parser.add_argument("--step", action="append", default=[], help="NAME=DISTANCE")
    parser.add_argument("--name", default="", help="the tool's name in the table")
    parser.add_argument("--kinds", action="store_true")
    parser.add_argument("--wrong", action="store_true")
    parser.add_argument("--near", action="store_true")
    parser.add_argument("--header", action="store_true")
    parser.add_argument("--json", action="store_true", help="print the figures as JSON")
    args = parser.parse_args()

    truth = read_truth(args.tree)
    runs = []  # (label, groups)
    if args.hashes:
        with open(args.hashes) as f:
            lines = [line for line in f if line.strip()]
        lines = [f"{line.split(' ', 1)[0]} {relative(args.tree, line.rstrip().split(' ', 1)[1])}"
                 for line in lines]
        steps = [s.split("=") for s in args.step] or [["distance 6", "6"]]
        for name, distance in steps:
            runs.append((f"{args.name} {name} (d <= {distance})".strip(),
                         groups_from_hashes(lines, int(distance))))
    else:
        with open(args.findimagedupes or args.dedupix_json) as f:
            text = f.read()
        try:
            raw = (groups_from_findimagedupes(text) if args.findimagedupes
                   else groups_from_dedupix(text))
        except (ValueError, KeyError, TypeError) as e:
            print(f"cannot read the report: {e}", file=sys.stderr)
            return 1
        runs.append((args.name, [[relative(args.tree, p) for p in g] for g in raw]))

    unknown = {p for _, groups in runs for g in groups for p in g} - truth.keys()
    if unknown:
        print(f"{len(unknown)} paths not in the truth, e.g. {sorted(unknown)[0]}", file=sys.stderr)
    results = []
    if args.header and not args.json:
        print("| tool / step | groups | files in groups | pairs found | true pairs "
              "| precision | recall |")
        print("|---|---:|---:|---:|---:|---:|---:|")
    for label, groups in runs:
        r = measure(truth, groups)
        results.append({"label": label, **{k: v for k, v in r.items() if k != "wrong"}})
        if not args.json:
            print(f"| {label} | {r['groups']} | {r['files']} | {r['pairs']} | "
                  f"{r['true_pairs']} | {r['precision']:.3f} | {r['recall']:.3f} |")
        if args.wrong and r["wrong"]:
            for a, b in r["wrong"]:
                print(f"    wrong pair: {a}  ~  {b}", file=sys.stderr)
    if args.json:
        print(json.dumps(results))
    if args.near and args.hashes:
        counts = unrelated_distances(truth, lines)
        total = sum(counts.values())
        print()
        print(f"Unrelated pairs ({total}) within each distance (the nearest at {min(counts)}):")
        print()
        limits = [0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20]
        print("| distance <= | " + " | ".join(str(d) for d in limits) + " |")
        print("|---|" + "---:|" * len(limits))
        print("| pairs | " + " | ".join(
            str(sum(n for d, n in counts.items() if d <= limit)) for limit in limits) + " |")
    if args.kinds:
        print()
        labels = [label for label, _ in runs]
        tables = [kinds_table(truth, groups) for _, groups in runs]
        print("| variant | " + " | ".join(labels) + " |")
        print("|---|" + "---:|" * len(labels))
        for kind in tables[0]:
            cells = [f"{t[kind][0]}/{t[kind][1]}" for t in tables]
            print(f"| {kind} | " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
