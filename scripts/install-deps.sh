#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Dedupix needs to build and test (Debian 12), and any packages
# named as arguments. Runs apt-get only when something is missing; uses sudo when not run as root.
set -euo pipefail

packages=(cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools libgtest-dev googletest fonts-dejavu-core
  libxxhash-dev libsqlite3-dev
  python3-jsonschema
  # The picture decoder: Qt Gui's image plugins, libjpeg and libheif; its tests write GIFs with
  # ImageMagick and HEIC/AVIF with heif-enc.
  libheif-dev qt6-image-formats-plugins libjpeg-dev imagemagick libheif-examples
  # The Debian packages and their checks: cpack's dependency lookup (dpkg-shlibdeps, file),
  # lintian, the desktop entry, AppStream and man page validators, bash completion.
  dpkg-dev file lintian desktop-file-utils appstream groff-base man-db bash-completion
  # The fuzz targets (scripts/test-fuzz.sh): clang and its libFuzzer runtime.
  clang libclang-rt-14-dev
  # The link tests make btrfs and XFS images to share data on.
  btrfs-progs xfsprogs
  "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
