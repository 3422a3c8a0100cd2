#!/usr/bin/env python3
"""Writes the benchmark tree: the same tree for the same --files and --seed.

What it holds, as fractions of --files:
  - unique files of random content, sizes spread log-normally (most of the tree);
  - exact duplicate groups of 2-5 copies, each copy in another folder;
  - sets of same-size files that differ only in their first byte, or only in their
    last byte (some of these sets also hold a duplicate pair);
  - tiny files of 1-8 bytes, where equal content happens by chance;
  - a few files above 1 MiB: duplicated, differing in the last, first or a middle byte,
    or unique.
No empty files, no links and no hidden names: the peers treat those differently.
Every size is used by fewer than 251 files, so that no tool's run-length shortcut
changes what is found.
"""

import argparse
import math
import os
import random
import sys

MAX_RUN = 200  # files of one size at most; must stay below 251
MIB = 1024 * 1024

FOLDER_WORDS = ["photos", "backup", "Documents", "music", "src", "old stuff", "Projekte",
                "Übersicht", "2019", "archive", "mail", "misc", "写真", "temp copy"]
STEMS = ["IMG_", "doc ", "report-", "notes_", "Übersicht ", "data", "track ", "x", "café "]
EXTENSIONS = [".jpg", ".txt", ".pdf", "", ".tar.gz", ".DAT", ".c", ".mp3", ".html"]


class TreeWriter:
    def __init__(self, root, seed, files):
        self.root = root
        self.rng = random.Random(seed)
        self.target = files
        self.size_count = {}
        self.written = 0
        self.bytes = 0
        self.next_id = 0
        self.planted_groups = 0
        self.folders = self._make_folders(max(30, files // 60))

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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="folder to write into (created; should be empty)")
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=20030702)
    args = parser.parse_args()
    if args.files < 100:
        sys.exit("make_tree.py: --files must be at least 100")
    os.makedirs(args.root, exist_ok=True)
    if os.listdir(args.root):
        sys.exit(f"make_tree.py: {args.root} is not empty")
    tree = TreeWriter(args.root, args.seed, args.files)
    tree.build()
    longest = max(tree.size_count.values())
    assert longest < 251, longest
    print(f"tree: {tree.written} files in {len(tree.folders)} folders, "
          f"{tree.bytes / MIB:.1f} MiB, {len(tree.size_count)} sizes, "
          f"longest run of one size {longest}, {tree.planted_groups} planted duplicate groups")


if __name__ == "__main__":
    main()
