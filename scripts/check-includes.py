#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails when a source file includes a header against the direction of the layers.

Each library is a folder. The core's libraries keep their public headers in an include/ folder;
everything else in the folder is private to it. A file may include its own library's headers and the public headers of
the libraries below its own, never one above it or beside it, and never by a relative path that
climbs out of a folder ("../"). The compiler's include paths say much the same, but only until
someone widens one; this check says it in one place.

    scripts/check-includes.py [ROOT]
"""
import pathlib
import re
import sys

# Library folder -> the library folders it may include from (their public headers only).
ENGINE_IO = "core/engine/io"
ENGINE_WALK = "core/engine/walk"
ENGINE_CACHE = "core/engine/cache"
ENGINE_COMPARE = "core/engine/compare"
ENGINE_PHASES = "core/engine/phases"
RESULTS = "core/results"
WINDOW = "core/window"
PLATFORM = "platform"
CLI = "cli"
UI = "ui"
# The picture decoder module: it sees only its C interface, a public header of compare.
PICTURES = "picture_decoder"

BELOW = {
    ENGINE_IO: [],
    ENGINE_WALK: [ENGINE_IO],
    ENGINE_CACHE: [ENGINE_IO],
    ENGINE_COMPARE: [ENGINE_IO, ENGINE_WALK, ENGINE_CACHE],
    ENGINE_PHASES: [ENGINE_IO, ENGINE_WALK, ENGINE_CACHE, ENGINE_COMPARE],
    RESULTS: [ENGINE_IO, ENGINE_WALK, ENGINE_CACHE, ENGINE_COMPARE, ENGINE_PHASES],
    WINDOW: [ENGINE_IO, ENGINE_WALK, ENGINE_CACHE, ENGINE_COMPARE, ENGINE_PHASES, RESULTS],
    PLATFORM: [ENGINE_IO, ENGINE_WALK, ENGINE_CACHE, ENGINE_COMPARE, ENGINE_PHASES, RESULTS],
    CLI: [ENGINE_IO, ENGINE_WALK, ENGINE_CACHE, ENGINE_COMPARE, ENGINE_PHASES, RESULTS, WINDOW, PLATFORM],
    UI: [ENGINE_IO, ENGINE_WALK, ENGINE_CACHE, ENGINE_COMPARE, ENGINE_PHASES, RESULTS, WINDOW, PLATFORM],
    PICTURES: [ENGINE_COMPARE],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".cpp"}


def headers_of(root, library):
    """The library's public headers and its private ones, by file name."""
    folder = root / library
    public_folder = folder / "include"
    private = {p.name for p in folder.glob("*.h")}
    if not public_folder.is_dir():
        return private, set()  # a front end's folder: nothing in it is hidden from the others
    return {p.name for p in public_folder.glob("*.h")}, private


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    headers = {lib: headers_of(root, lib) for lib in BELOW}
    for lib, (public, _) in headers.items():
        if lib.startswith("core/") and not public:
            print(f"{lib}: no include/ folder with its public headers")
            return 1
    faults = []
    for lib, allowed in BELOW.items():
        own_public, own_private = headers[lib]
        for path in sorted((root / lib).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES:
                continue
            rel = path.relative_to(root)
            for name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                if "/" in name:
                    faults.append(f"{rel}: includes \"{name}\" by a path; name the header alone")
                    continue
                if name in own_public or name in own_private:
                    continue
                owners = [other for other, (public, private) in headers.items()
                          if name in public or name in private]
                if not owners:
                    continue  # generated or outside the layers (the tests' own support)
                owner = owners[0]
                if owner not in allowed:
                    faults.append(f"{rel}: includes \"{name}\" of {owner}, which {lib} must not use")
                elif name not in headers[owner][0]:
                    faults.append(f"{rel}: includes \"{name}\", private to {owner}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the direction of the layers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
