#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the picture tree of the similar-pictures bench, with its truth file.

The photographs come from a Debian package of wallpapers: with `--set mate` (the default)
mate-backgrounds, its "nature" folder (flowers, grass, water, sky); with `--set kde`
plasma-workspace-wallpapers, the ones of its wallpapers that are photos (a jetty, cups, a lake
at dusk, boats, leaves, a forest path, a sky). The package is fetched with `apt-get download`
into a cache folder and unpacked there with `dpkg -x`, once. Eight photos are originals, each written
in 20 variants made with ImageMagick (`convert`) and libheif's `heif-enc`; the other photos,
and halves and quarters of all of them, are the distinct pictures: different content of the
same kind (petals, leaves, grass), so that telling them apart is not made easy by noise.

The pictures go to OUT/pictures (the folder the tools are run on), the truth to
OUT/truth.tsv: a line per picture with its path (relative to OUT/pictures), the original it is a
variant of ("-" for a distinct picture) and what was done to it.

With `--set all` (or `--set mate,kde`) both sets go into one tree: 440 pictures, whose
unrelated pairs then also cross the sets.

Usage: make_pictures.py OUT [--set mate|kde|all] [--cache DIR] [--originals N]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# Per set: the package, where a photo of a name is in it, the originals and the other photos.
SETS = {
    "mate": ("mate-backgrounds", "usr/share/backgrounds/mate/nature/{}.jpg",
             ["Aqua", "Dune", "FreshFlower", "Garden", "LadyBird", "RainDrops", "Storm",
              "TwoWings"],
             ["Blinds", "GreenMeadow", "Wood", "YellowFlower"]),
    # A folder of sizes: 2560x1600.jpg where there is one, else the largest JPEG.
    "kde": ("plasma-workspace-wallpapers", "usr/share/wallpapers/{}/contents/images/",
            ["BytheWater", "ColdRipple", "ColorfulCups", "DarkestHour", "EveningGlow",
             "FallenLeaf", "Grey", "Path"],
            ["OneStandsOut", "summer_1am", "Volna", "Kite"]),
}

# The variants: name, extension, ImageMagick arguments between input and output (None for the
# ones made otherwise). Sizes are of the original.
VARIANTS = [
    ("eighth", "jpg", ["-resize", "12.5%", "-quality", "85"]),
    ("half", "jpg", ["-resize", "50%", "-quality", "85"]),
    ("larger", "jpg", ["-resize", "150%", "-quality", "85"]),
    ("q50", "jpg", ["-quality", "50"]),
    ("q95", "jpg", ["-quality", "95"]),
    ("png", "png", []),
    ("webp", "webp", ["-quality", "80"]),
    ("tiff", "tif", ["-compress", "lzw"]),
    ("bmp", "bmp", ["-resize", "50%"]),
    ("heic", "heic", None),
    # Crops: 2 % and 5 % off every side's total (half on each side), 5 % off one side.
    ("crop2", "jpg", ["-gravity", "center", "-crop", "98%x98%+0+0", "+repage"]),
    ("crop5", "jpg", ["-gravity", "center", "-crop", "95%x95%+0+0", "+repage"]),
    ("crop5right", "jpg", ["-gravity", "west", "-crop", "95%x100%+0+0", "+repage"]),
    ("crop5top", "jpg", ["-gravity", "south", "-crop", "100%x95%+0+0", "+repage"]),
    ("bright15", "jpg", ["-evaluate", "multiply", "1.15"]),
    ("dark15", "jpg", ["-evaluate", "multiply", "0.85"]),
    ("contrast+15", "jpg", ["-function", "polynomial", "1.15,-0.075"]),
    ("contrast-15", "jpg", ["-function", "polynomial", "0.85,0.075"]),
    ("caption", "jpg", None),
    ("datestamp", "jpg", None),
]


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def unpacked(cache, package):
    """The folder the package is unpacked in, fetched and unpacked first if it is not."""
    root = os.path.join(cache, package)
    if os.path.isdir(root):
        return root
    os.makedirs(cache, exist_ok=True)
    debs = [f for f in os.listdir(cache) if f.startswith(package + "_") and f.endswith(".deb")]
    if not debs:
        subprocess.run(["apt-get", "download", package], cwd=cache, check=True)
        debs = [f for f in os.listdir(cache) if f.startswith(package + "_") and f.endswith(".deb")]
    run(["dpkg", "-x", os.path.join(cache, debs[0]), root + ".part"])
    os.rename(root + ".part", root)
    return root


def size_of(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                         capture_output=True, text=True).stdout.split()
    return int(out[0]), int(out[1])


def make_variant(source, name, extension, arguments, target, work):
    if name == "heic":
        png = os.path.join(work, "heic.png")
        run(["convert", source, png])
        run(["heif-enc", "-q", "60", png, "-o", target])
        return
    if name == "caption":
        # A dark band of 8 % of the height across the bottom, with a line of white text.
        w, h = size_of(source)
        band = h * 8 // 100
        run(["convert", source, "-fill", "#000000B0", "-draw",
             f"rectangle 0,{h - band} {w},{h}", "-fill", "white", "-pointsize",
             str(band * 6 // 10), "-gravity", "southwest", "-annotate",
             f"+{band // 2}+{band // 5}", "Holidays by the sea, summer 2026",
             "-quality", "90", target])
        return
    if name == "datestamp":
        # A camera's orange date in the lower right corner, about 3 % of the height.
        w, h = size_of(source)
        run(["convert", source, "-fill", "#FF9020", "-pointsize", str(max(8, h * 4 // 100)),
             "-gravity", "southeast", "-annotate", f"+{w // 30}+{h // 30}", "2026 07 14  18:32",
             "-quality", "90", target])
        return
    run(["convert", source, *arguments, target])


def write_set(name_of_set, args, root, truth, work):
    """Writes one set's originals, variants and distinct pictures, adding their truth rows."""
    package, where, originals, others = SETS[name_of_set]
    unpacked_root = unpacked(args.cache, package)

    def photo(name):
        path = os.path.join(unpacked_root, where.format(name))
        if not path.endswith("/"):
            return path
        sizes = [f for f in os.listdir(path) if f.endswith(".jpg")]
        if "2560x1600.jpg" in sizes:
            return path + "2560x1600.jpg"
        return path + max(sizes, key=lambda f: os.path.getsize(path + f))

    for name in originals[: args.originals]:
        source = photo(name)
        folder = os.path.join(root, "variants", name)
        os.makedirs(folder, exist_ok=True)
        original = os.path.join(folder, name + ".jpg")
        shutil.copyfile(source, original)
        truth.append((os.path.relpath(original, root), name, "original"))
        for variant, extension, arguments in VARIANTS:
            target = os.path.join(folder, f"{name}-{variant}.{extension}")
            make_variant(source, variant, extension, arguments, target, work)
            truth.append((os.path.relpath(target, root), name, variant))
        print(f"{name}: {len(VARIANTS)} variants", file=sys.stderr)
    # Distinct pictures: the photos not used as originals, whole; then, of every photo, the
    # left and right halves and two opposite quarters, each a picture of its own.
    folder = os.path.join(root, "distinct")
    os.makedirs(folder, exist_ok=True)
    for name in others:
        target = os.path.join(folder, name + ".jpg")
        run(["convert", photo(name), "-quality", "90", target])
        truth.append((os.path.relpath(target, root), "-", "other photo"))
    parts = [("left", "west", "50%x100%"), ("right", "east", "50%x100%"),
             ("topleft", "northwest", "50%x50%"), ("bottomright", "southeast", "50%x50%")]
    for name in originals + others:
        for part, gravity, geometry in parts:
            target = os.path.join(folder, f"{name}-{part}.jpg")
            run(["convert", photo(name), "-gravity", gravity,
                 "-crop", geometry + "+0+0", "+repage", "-quality", "90", target])
            truth.append((os.path.relpath(target, root), "-", f"{part} part"))
    print(f"{name_of_set} distinct: {len(others) + len(parts) * len(originals + others)}",
          file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--cache", default=os.path.expanduser("~/.cache/dedupix-bench-pictures"))
    parser.add_argument("--set", default="mate",
                        help=f"one of {', '.join(sorted(SETS))}, a comma list, or all")
    parser.add_argument("--originals", type=int, default=8)
    args = parser.parse_args()
    sets = sorted(SETS) if args.set == "all" else args.set.split(",")
    unknown = [s for s in sets if s not in SETS]
    if unknown:
        parser.error(f"unknown set {unknown[0]}: use {', '.join(sorted(SETS))} or all")

    root = os.path.join(args.out, "pictures")
    os.makedirs(root, exist_ok=True)
    truth = []
    with tempfile.TemporaryDirectory() as work:
        for name_of_set in sets:
            write_set(name_of_set, args, root, truth, work)
    with open(os.path.join(args.out, "truth.tsv"), "w") as out:
        out.write("# path\toriginal\tvariant\n")
        for row in truth:
            out.write("\t".join(row) + "\n")
    print(f"{len(truth)} pictures in {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
