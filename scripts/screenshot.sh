#!/usr/bin/env bash
# Makes docs/screenshot.png: the window after a search over a small sample folder, drawn without
# a display (Qt's offscreen platform).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/screenshot.png}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null

sample="${TMPDIR:-/tmp}/dedupix-sample"
rm -rf "$sample"
trap 'rm -rf "$sample" "${TMPDIR:-/tmp}/dedupix-sample-home"' EXIT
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

mkdir -p "$(dirname "$out")"
# A home of its own, so that the picture does not show (or change) the user's histories.
HOME="${TMPDIR:-/tmp}/dedupix-sample-home" XDG_CONFIG_HOME="${TMPDIR:-/tmp}/dedupix-sample-home/config" \
  QT_QPA_PLATFORM=offscreen \
  "$root/build/ui/dedupix" --search "$sample" --screenshot "$out"
echo "wrote $out"
