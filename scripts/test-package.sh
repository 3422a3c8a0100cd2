#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian packages from the build in build/ (cpack): dedupix-cli (the command line, whose
# program needs Qt Core only, and its picture decoder module) and dedupix (the window). Checks
# each one's files under /usr and its dependencies, runs lintian over both (any error or warning
# fails, and so does a hardening tag), validates the desktop entry and the AppStream file, the man
# pages and the bash completion. With CI=true it also installs dedupix-cli alone with apt-get,
# runs it, adds dedupix, and purges both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*" >&2; failed=$((failed + 1)); }
# Runs a command; passes when it succeeds and prints nothing (checkers print their warnings).
quiet_ok() {
  local what=$1 out
  shift
  if out="$("$@" 2>&1)" && [ -z "$out" ]; then pass; else fail "$what: $out"; fi
}

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
picture_module="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/dedupix/libdedupix-pictures.so"
cli_deb="$build/dedupix-cli_${version}_${arch}.deb"
window_deb="$build/dedupix_${version}_${arch}.deb"
rm -f "$cli_deb" "$window_deb"
if ! out="$(cd "$build" && cpack -G DEB 2>&1)" || [ ! -f "$cli_deb" ] || [ ! -f "$window_deb" ]; then
  echo "$out" >&2
  echo "FAIL: cpack did not make $cli_deb and $window_deb" >&2
  exit 1
fi

cli_files=(
  /usr/bin/dedupix-cli
  "$picture_module"
  /usr/share/man/man1/dedupix-cli.1.gz
  /usr/share/bash-completion/completions/dedupix-cli
  /usr/share/doc/dedupix-cli/copyright
  /usr/share/doc/dedupix-cli/changelog.gz
)
window_files=(
  /usr/bin/dedupix
  /usr/share/dedupix/TIPOFDAY.TXT
  /usr/share/dedupix/err_read.bmp
  /usr/share/applications/org.example.dedupix.desktop
  /usr/share/metainfo/org.example.dedupix.metainfo.xml
  /usr/share/mime/packages/org.example.dedupix.xml
  /usr/share/icons/hicolor/scalable/apps/dedupix.svg
  /usr/share/icons/hicolor/48x48/apps/dedupix.png
  /usr/share/icons/hicolor/128x128/apps/dedupix.png
  /usr/share/icons/hicolor/256x256/apps/dedupix.png
  /usr/share/man/man1/dedupix.1.gz
  /usr/share/doc/dedupix/copyright
  /usr/share/doc/dedupix/changelog.gz
)
for help in "$root"/resources/help/*; do
  window_files+=("/usr/share/dedupix/help/$(basename "$help")")
done

# The regular files of package DEB, as "mode path" lines.
files_of() { dpkg-deb -c "$1" | awk '$1 ~ /^-/ { print $1 " " $6 }' | sed 's| \./| /|'; }
# Checks that DEB holds exactly the files named after it, and that its program is executable.
check_files() {
  local deb=$1 name contents expected extra program
  shift
  name="$(basename "$deb")"
  contents="$(files_of "$deb")"
  for file in "$@"; do
    if grep -qxE -- "-[rwx-]+ $file" <<<"$contents"; then pass; else fail "$file is not in $name"; fi
  done
  expected="$(printf '%s\n' "$@" | sort)"
  extra="$(awk '{ print $2 }' <<<"$contents" | sort | comm -23 - <(echo "$expected"))"
  if [ -z "$extra" ]; then pass; else fail "$name holds files it should not: $extra"; fi
  program="$(grep -m1 '^/usr/bin/' <<<"$expected")"
  if grep -qx -- "-rwxr-xr-x $program" <<<"$contents"; then pass; else fail "$program is not executable"; fi
}
check_files "$cli_deb" "${cli_files[@]}"
check_files "$window_deb" "${window_files[@]}"

field() { dpkg-deb -f "$1" "$2"; }
# Whether the Depends of DEB names PACKAGE.
depends_on() { grep -qE "(^|, )$2( |,|$)" <<<"$(field "$1" Depends)"; }
# Library dependencies as dpkg-shlibdeps found them in the programs and the picture decoder
# module (Qt Gui, libjpeg and libheif); the command line needs no widgets.
for library in libqt6core6 libc6 libxxhash0 libqt6gui6 libjpeg62-turbo libheif1; do
  depends_on "$cli_deb" "$library" && pass || fail "dedupix-cli does not depend on $library"
done
depends_on "$cli_deb" libqt6widgets6 && fail "dedupix-cli depends on libqt6widgets6" || pass
for library in libqt6core6 libqt6widgets6 libqt6gui6 libc6; do
  depends_on "$window_deb" "$library" && pass || fail "dedupix does not depend on $library"
done
grep -qE "(^|, )dedupix-cli \(= $version\)(,|$)" <<<"$(field "$window_deb" Depends)" && pass ||
  fail "dedupix does not depend on dedupix-cli (= $version): $(field "$window_deb" Depends)"
# Open File goes through xdg-open; WebP, TIFF and other pictures are read by Qt's image plugins.
[ "$(field "$window_deb" Recommends)" = "xdg-utils, qt6-image-formats-plugins" ] && pass ||
  fail "dedupix does not recommend xdg-utils and qt6-image-formats-plugins: $(field "$window_deb" Recommends)"
[ "$(field "$cli_deb" Recommends)" = qt6-image-formats-plugins ] && pass ||
  fail "dedupix-cli does not recommend qt6-image-formats-plugins: $(field "$cli_deb" Recommends)"
for package in dedupix-cli:"$cli_deb" dedupix:"$window_deb"; do
  name=${package%%:*} deb=${package#*:}
  [ "$(field "$deb" Package)" = "$name" ] && [ "$(field "$deb" Version)" = "$version" ] &&
    [ "$(field "$deb" Priority)" = optional ] && pass ||
    fail "$(basename "$deb") is not package $name $version with priority optional"
done

# Debian's checker: no error and no warning on either package. Information tags are advice,
# except that a program built without hardening is a fault of this build.
if command -v lintian >/dev/null; then
  # lintian exits non-zero on errors; what it printed decides.
  out="$(lintian --display-info --tag-display-limit 0 "$cli_deb" "$window_deb" 2>&1 || true)"
  faults="$(grep -E '^(E|W): |^I: .*hardening-' <<<"$out" || true)"
  if [ -z "$faults" ]; then pass; else fail "lintian: $faults"; fi
else
  fail "lintian is not installed"
fi

# The files themselves, as the package installs them.
tree="$(mktemp -d)"
installed=false
cleanup() {
  rm -rf "$tree"
  if $installed; then apt-get purge -y -qq dedupix dedupix-cli >/dev/null || true; fi
}
trap cleanup EXIT
dpkg-deb -x "$cli_deb" "$tree"
dpkg-deb -x "$window_deb" "$tree"
share="$tree/usr/share"

# The command line starts with Qt Core alone: Qt Gui comes only with the picture module, which
# it loads when it decodes pictures.
needed="$(readelf -d "$tree/usr/bin/dedupix-cli" | grep NEEDED || true)"
if grep -q 'libQt6Core' <<<"$needed" && ! grep -q 'libQt6Gui' <<<"$needed"; then pass; else
  fail "dedupix-cli does not link Qt Core alone: $needed"
fi
needed="$(readelf -d "$tree$picture_module" | grep NEEDED || true)"
if grep -q 'libQt6Gui' <<<"$needed" && grep -q 'libheif' <<<"$needed"; then pass; else
  fail "$picture_module does not link Qt Gui and libheif: $needed"
fi

# desktop-file-validate exits 0 on warnings and also prints hints, which are advice only.
desktop="$share/applications/org.example.dedupix.desktop"
out="$(desktop-file-validate "$desktop" 2>&1 || echo "error: exit code $?")"
if grep -qE '(error|warning):' <<<"$out"; then fail "desktop-file-validate: $out"; else pass; fi
metainfo="$share/metainfo/org.example.dedupix.metainfo.xml"
if out="$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)"; then
  pass
else
  fail "appstreamcli validate: $out"
fi
# The AppStream file names the desktop entry and the icon that the package holds, and this
# version as its release.
launchable="$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")"
[ -n "$launchable" ] && [ -f "$share/applications/$launchable" ] && pass ||
  fail "the AppStream launchable '$launchable' is not a desktop entry of the package"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] && pass ||
  fail "the desktop entry's icon '$icon' is not in the package"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\"" "$metainfo" && pass ||
  fail "the AppStream file has no release $version with a date"

for page in dedupix dedupix-cli; do
  gz="$share/man/man1/$page.1.gz"
  quiet_ok "groff warnings in $page(1)" sh -c 'zcat "$1" | groff -man -ww -z' sh "$gz"
  zcat "$gz" | grep -q "^\.TH .* \"Dedupix $version\"" && pass || fail "$page(1) does not name version $version"
done
# dedupix-cli(1) describes every option the program's --help names.
page="$(zcat "$share/man/man1/dedupix-cli.1.gz" | sed 's/\\-/-/g')"
for option in $("$build/cli/dedupix-cli" --help | grep -oE -- '(^|[ ,])--?[a-z0-9][a-z0-9-]*' | tr -d ' ,' | sort -u); do
  grep -qE -- "(^|[^a-z0-9-])$option([^a-z0-9-]|$)" <<<"$page" && pass || fail "dedupix-cli(1) does not describe $option"
done

if "$root/scripts/test-completion.sh" "$share/bash-completion/completions/dedupix-cli" "$build/cli/dedupix-cli"; then
  pass
else
  fail "bash completion"
fi

# In CI, the packages install with their dependencies, run, and go again: the command line
# first and alone, then the window over it.
installed_ok() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
if [ "${CI:-}" = "true" ]; then
  export DEBIAN_FRONTEND=noninteractive
  installed=true
  if out="$(apt-get install -y -qq "$cli_deb" 2>&1)"; then
    pass
    [ "$(/usr/bin/dedupix-cli --version)" = "dedupix-cli $version" ] && pass || fail "installed dedupix-cli --version"
    [ "$(man -w dedupix-cli)" = /usr/share/man/man1/dedupix-cli.1.gz ] && pass || fail "man -w dedupix-cli"
    installed_ok dedupix && fail "installing dedupix-cli installed dedupix too" || pass
  else
    fail "apt-get install $cli_deb: $out"
  fi
  if out="$(apt-get install -y -qq "$window_deb" 2>&1)"; then
    pass
    [ -x /usr/bin/dedupix ] && [ "$(man -w dedupix)" = /usr/share/man/man1/dedupix.1.gz ] && pass ||
      fail "installed dedupix has no program or man page"
  else
    fail "apt-get install $window_deb: $out"
  fi
  apt-get purge -y -qq dedupix dedupix-cli >/dev/null || true
  if ! installed_ok dedupix && ! installed_ok dedupix-cli; then
    installed=false
    pass
  else
    fail "apt-get purge dedupix dedupix-cli"
  fi
fi

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
