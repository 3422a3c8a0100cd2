#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a benchmark tree: the same tree for the same --kind, --files, sizes and --seed.

--kind mixed (the default) writes the tree below; the other kinds are described at
write_small, write_one_size and write_large_pairs.

The mixed tree holds, as fractions of --files:
  - unique files of random content, sizes spread log-normally (most of the tree);
  - exact duplicate groups of 2-5 copies, each copy in another folder;
  - sets of same-size files that differ only in their first byte, or only in their
    last byte (some of these sets also hold a duplicate pair);
  - tiny files of 1-8 bytes, where equal content happens by chance;
  - a few files above 1 MiB: duplicated, differing in the last, first or a middle byte,
    or unique.
No empty files, no links and no hidden names: the peers treat those differently.
Every size is used by fewer than 251 files, so that no tool's run-length shortcut
changes what is found (the one-size kind is there to try exactly such a run).
"""

import argparse
import math
import os
import random
import sys

MAX_RUN = 200  # files of one size at most; must stay below 251
MIB = 1024 * 1024
SMALL_MAX = 8192  # largest file of the small kind: one or two blocks each

FOLDER_WORDS = ["photos", "backup", "Documents", "music", "src", "old stuff", "Projekte",
                "Übersicht", "2019", "archive", "mail", "misc", "写真", "temp copy"]
STEMS = ["IMG_", "doc ", "report-", "notes_", "Übersicht ", "data", "track ", "x", "café "]
EXTENSIONS = [".jpg", ".txt", ".pdf", "", ".tar.gz", ".DAT", ".c", ".mp3", ".html"]


class TreeWriter:
    def __init__(self, root, seed, files, folders):
        self.root = root
        self.rng = random.Random(seed)
        self.target = files
        self.size_count = {}
        self.written = 0
        self.bytes = 0
        self.next_id = 0
        self.planted_groups = 0
        self.folders = self._make_folders(folders) if folders else [""]

    def _make_folders(self, count):
        # A random tree: each new folder hangs below an earlier one, shallow ones more often.
        rng = self.rng
        folders = [""]
        depth = {"": 0}
        while len(folders) < count:
            parent = folders[min(int(rng.expovariate(1.0) * len(folders) / 4), len(folders) - 1)]
            if depth[parent] >= 6:
                parent = ""
            name = f"{rng.choice(FOLDER_WORDS)} {len(folders)}"
            path = os.path.join(parent, name) if parent else name
            folders.append(path)
            depth[path] = depth[parent] + 1
        for f in folders[1:]:
            os.makedirs(os.path.join(self.root, f), exist_ok=True)
        return folders

    def _name(self):
        self.next_id += 1
        rng = self.rng
        return f"{rng.choice(STEMS)}{self.next_id}{rng.choice(EXTENSIONS)}"

    def _size_free(self, size, copies):
        return self.size_count.get(size, 0) + copies <= MAX_RUN

    def pick_size(self, copies, low=4, high=65536):
        """A size drawn log-normally (around 400 bytes) that still has room for `copies` files."""
        rng = self.rng
        while True:
            size = int(math.exp(rng.gauss(math.log(400), 1.1)))
            if low <= size <= high and self._size_free(size, copies):
                return size

    def write(self, folder, data, name=None):
        path = os.path.join(self.root, folder, name or self._name())
        with open(path, "wb") as f:
            f.write(data)
        self.size_count[len(data)] = self.size_count.get(len(data), 0) + 1
        self.written += 1
        self.bytes += len(data)

    def spread(self, contents):
        """Writes the contents into distinct random folders."""
        folders = self.rng.sample(self.folders, len(contents))
        same_name = self.rng.random() < 0.5 and self._name()
        for folder, data in zip(folders, contents):
            self.write(folder, data, same_name or None)

    @staticmethod
    def change_byte(data, index, step=1):
        b = bytearray(data)
        b[index] = (b[index] + step) % 256
        return bytes(b)

    def near_copies(self, base, index, count):
        """`count` files equal to `base` but for the byte at `index`; sometimes two are equal."""
        contents = [self.change_byte(base, index, step) for step in range(count)]
        if self.rng.random() < 0.3:
            contents.append(contents[0])  # a duplicate pair next to its near twins
            self.planted_groups += 1
        return contents

    def add_duplicates(self):
        copies = self.rng.randint(2, 5)
        size = self.pick_size(copies)
        self.spread([self.rng.randbytes(size)] * copies)
        self.planted_groups += 1

    def add_near_set(self, index):
        count = self.rng.randint(2, 4)
        size = self.pick_size(count + 1)
        base = self.rng.randbytes(size)
        self.spread(self.near_copies(base, index if index >= 0 else size + index, count))

    def add_tiny(self, size):
        self.write(self.rng.choice(self.folders), self.rng.randbytes(size))

    def add_big(self, kind):
        rng = self.rng
        while True:
            size = MIB + rng.randrange(2 * MIB)
            if self._size_free(size, 3):
                break
        base = rng.randbytes(size)
        if kind == "dup":
            copies = rng.randint(2, 3)
            self.spread([base] * copies)
            self.planted_groups += 1
        elif kind == "last":
            self.spread([base, self.change_byte(base, size - 1)])
        elif kind == "first":
            self.spread([base, self.change_byte(base, 0)])
        elif kind == "middle":
            self.spread([base, self.change_byte(base, size // 2)])
        else:
            self.spread([base])

    def build(self):
        rng = self.rng
        n = self.target
        big_kinds = ["dup", "last", "unique", "dup", "last", "middle", "first"]
        big_budget = 10 + n // 10000
        k = 0
        while self.written < big_budget:
            self.add_big(big_kinds[k % len(big_kinds)])
            k += 1
        # Many 1-byte files share their content by chance: groups larger than 5 copies.
        for size in (1, 2):
            for _ in range(min(MAX_RUN, 40 + n // 1000)):
                self.add_tiny(size)
        for _ in range(n // 400):
            self.add_tiny(rng.randint(3, 8))
        # The rest: duplicates about 10 %, first-byte and last-byte near twins about 4 % each.
        while self.written < n:
            r = rng.random()
            if r < 0.035 and self.written + 5 <= n:
                self.add_duplicates()
            elif r < 0.045 and self.written + 5 <= n:
                self.add_near_set(0)
            elif r < 0.055 and self.written + 5 <= n:
                self.add_near_set(-1)
            else:
                size = self.pick_size(1)
                self.write(rng.choice(self.folders), rng.randbytes(size))

    def build_small(self):
        """Small files, 1 byte to 8 KiB, nearly all of random content: the walk, the sizes
        and the opening of many files cost most here, not reading. About 2 % of the files
        are in duplicate groups of 2-3 copies. Sizes are drawn evenly, so that as few files
        as possible share a size (a million files under 8 KiB cannot all differ)."""
        rng = self.rng
        while self.written < self.target:
            if rng.random() < 0.008 and self.written + 3 <= self.target:
                copies = rng.randint(2, 3)
                size = self.pick_even_size(copies)
                self.spread([rng.randbytes(size)] * copies)
                self.planted_groups += 1
            else:
                size = self.pick_even_size(1)
                self.write(rng.choice(self.folders), rng.randbytes(size))

    def pick_even_size(self, copies):
        while True:
            size = self.rng.randint(1, SMALL_MAX)
            if self._size_free(size, copies):
                return size

    def build_one_size(self, size, groups):
        """Every file of one size: `groups` duplicate groups of 2-4 copies, the rest unique.
        A third of the unique files differ from a group's content in the last byte only and
        a third in the first byte only, so that no look at a part of a file settles it."""
        rng = self.rng
        counts = [rng.randint(2, 4) for _ in range(groups)]
        while sum(counts) > self.target and any(c > 2 for c in counts):
            counts[counts.index(max(counts))] -= 1
        if sum(counts) > self.target:
            sys.exit(f"make_tree.py: {groups} groups need at least {2 * groups} files")
        seen = set()
        bases = []
        for copies in counts:
            data = rng.randbytes(size)
            seen.add(data)
            bases.append(data)
            self.spread([data] * copies)
            self.planted_groups += 1
        k = 0
        while self.written < self.target:
            kind = k % 3
            k += 1
            base = bases[rng.randrange(len(bases))] if bases else rng.randbytes(size)
            if kind == 0:
                data = self.change_byte(base, size - 1, rng.randint(1, 255))
            elif kind == 1:
                data = self.change_byte(base, 0, rng.randint(1, 255))
            else:
                data = rng.randbytes(size)
            if data in seen:  # two twins of one base with the same changed byte
                continue
            seen.add(data)
            self.write(rng.choice(self.folders), data)

    def build_large_pairs(self, size, pairs):
        """`pairs` pairs of identical files and `pairs` pairs that differ in their last byte
        only, each copy in another folder: every byte of every file must be read to tell."""
        rng = self.rng
        chunk = MIB
        # Random bytes cost more to make than to write: each chunk is a random slice of one
        # random pool, which no tool can tell from fresh random data.
        pool = memoryview(rng.randbytes(8 * chunk))
        self.folders = ["a", "b"]
        for folder in self.folders:
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        for kind in ("same", "last byte differs"):
            for i in range(1, pairs + 1):
                name = f"{kind} {i:02d}.bin"
                paths = [os.path.join(self.root, folder, name) for folder in ("a", "b")]
                with open(paths[0], "wb") as f0, open(paths[1], "wb") as f1:
                    left = size
                    while left > 0:
                        n = min(chunk, left)
                        offset = rng.randrange(len(pool) - n + 1)
                        data = pool[offset:offset + n]
                        f0.write(data)
                        left -= n
                        if left == 0 and kind != "same":
                            data = self.change_byte(data, n - 1)
                        f1.write(data)
                self.written += 2
                self.bytes += 2 * size
                self.size_count[size] = self.size_count.get(size, 0) + 2
                if kind == "same":
                    self.planted_groups += 1


KINDS = ("mixed", "small", "one-size", "large-pairs")
DEFAULT_FILES = {"mixed": 20000, "small": 1000000, "one-size": 5000}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="folder to write into (created; should be empty)")
    parser.add_argument("--kind", choices=KINDS, default="mixed")
    parser.add_argument("--files", type=int,
                        help="files in the tree (default: mixed 20000, small 1000000, "
                             "one-size 5000; large-pairs has 4 * --pairs)")
    parser.add_argument("--size", type=int,
                        help="bytes per file: one-size (default 4096), large-pairs "
                             "(default 200000000)")
    parser.add_argument("--groups", type=int, default=500,
                        help="duplicate groups of the one-size kind (default 500)")
    parser.add_argument("--pairs", type=int, default=10,
                        help="identical pairs, and as many last-byte pairs, of large-pairs "
                             "(default 10)")
    parser.add_argument("--seed", type=int, default=20030702)
    args = parser.parse_args()
    if args.kind == "large-pairs":
        if args.files is not None:
            sys.exit("make_tree.py: large-pairs takes --pairs, not --files")
        args.files = 4 * args.pairs
    elif args.files is None:
        args.files = DEFAULT_FILES[args.kind]
    if args.size is not None and args.kind not in ("one-size", "large-pairs"):
        sys.exit("make_tree.py: --size is for the one-size and large-pairs kinds")
    size = args.size if args.size is not None else (
        4096 if args.kind == "one-size" else 200000000)
    if args.kind != "large-pairs" and args.files < 100:
        sys.exit("make_tree.py: --files must be at least 100")
    if size < 2 or args.pairs < 1 or args.groups < 0:
        sys.exit("make_tree.py: --size must be at least 2, --pairs at least 1, "
                 "--groups not negative")
    if args.kind == "small" and args.files > SMALL_MAX * MAX_RUN:
        sys.exit(f"make_tree.py: the small kind holds at most {SMALL_MAX * MAX_RUN} files")
    os.makedirs(args.root, exist_ok=True)
    if os.listdir(args.root):
        sys.exit(f"make_tree.py: {args.root} is not empty")
    folders = 0 if args.kind == "large-pairs" else max(30, args.files // 60)
    tree = TreeWriter(args.root, args.seed, args.files, folders)
    if args.kind == "mixed":
        tree.build()
    elif args.kind == "small":
        tree.build_small()
    elif args.kind == "one-size":
        tree.build_one_size(size, args.groups)
    else:
        tree.build_large_pairs(size, args.pairs)
    longest = max(tree.size_count.values())
    assert longest < 251 or args.kind == "one-size", longest
    print(f"tree: {tree.written} files in {len(tree.folders)} folders, "
          f"{tree.bytes / MIB:.1f} MiB, {len(tree.size_count)} sizes, "
          f"longest run of one size {longest}, {tree.planted_groups} planted duplicate groups")


if __name__ == "__main__":
    main()
