#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the pictures of the window in docs/: screenshot.png at 100 % and screenshot-200.png at
# 200 % (QT_SCALE_FACTOR=2), each after a search over a small sample folder, on a virtual X
# display (Xvfb), so that they show what a desktop shows.
#   scripts/screenshot.sh [OUTPUT-FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs}"
"$root/scripts/install-deps.sh" xvfb xauth
"$root/scripts/build.sh" >/dev/null

work="$(mktemp -d)"
# A short, fixed path for the sample: it shows in the picture.
sample="${TMPDIR:-/tmp}/dedupix-sample"
rm -rf "$sample"
trap 'rm -rf "$work" "$sample"' EXIT
mkdir -p "$sample"/{Photos/2023,Backup/old,Music}
head -c 48213 /dev/urandom > "$sample/Photos/2023/beach.jpg"
cp "$sample/Photos/2023/beach.jpg" "$sample/Backup/old/IMG_0412 copy.jpg"
cp "$sample/Photos/2023/beach.jpg" "$sample/Backup/beach (1).jpg"
head -c 3917504 /dev/urandom > "$sample/Music/concert.flac"
cp "$sample/Music/concert.flac" "$sample/Backup/concert-backup.flac"
head -c 20480 /dev/urandom > "$sample/Photos/2023/sunset.png"
cp "$sample/Photos/2023/sunset.png" "$sample/Backup/old/sunset.png.bak"
printf 'meeting notes\n' > "$sample/Backup/notes.txt"
find "$sample" -type f -exec touch -d '2023-07-02 14:05:09' {} +

mkdir -p "$out"
for scale in 1 2; do
  name=screenshot.png
  [ "$scale" = 1 ] || name="screenshot-${scale}00.png"
  # A home of its own, so that the picture neither shows nor changes the user's histories and
  # column widths, and no tip of the day covers the window.
  home="$work/home-$scale"
  mkdir -p "$home/config/Dedupix" && chmod 700 "$home"
  printf '[Options]\nShow Tips at Startup=0\n' > "$home/config/Dedupix/Dedupix.conf"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" QT_SCALE_FACTOR="$scale" \
    xvfb-run -a -s "-screen 0 2400x1600x24" \
    "$root/build/ui/dedupix" --search "$sample" --screenshot "$out/$name"
  echo "wrote $out/$name"
done
