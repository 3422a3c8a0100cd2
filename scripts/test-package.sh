#!/usr/bin/env bash
# Makes the Debian package from the build in build/ (cpack) and checks it: every file in its
# place under /usr, Qt among the dependencies, a valid desktop entry and AppStream file, man
# pages without warnings, the bash completion. With CI=true it also installs the package with
# apt-get, runs it and purges it again.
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
deb="$build/dedupix_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
if ! out="$(cd "$build" && cpack -G DEB 2>&1)" || [ ! -f "$deb" ]; then
  echo "$out" >&2
  echo "FAIL: cpack made no $deb" >&2
  exit 1
fi

# The files, as the package lists them.
contents="$(dpkg-deb -c "$deb" | awk '{ print $1 " " $6 }' | sed 's| \./| /|')"
expected=(
  /usr/bin/dedupix
  /usr/bin/dedupix-cli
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
  /usr/share/man/man1/dedupix-cli.1.gz
  /usr/share/bash-completion/completions/dedupix-cli
  /usr/share/doc/dedupix/copyright
  /usr/share/doc/dedupix/changelog.gz
)
for help in "$root"/resources/help/*; do
  expected+=("/usr/share/dedupix/help/$(basename "$help")")
done
for file in "${expected[@]}"; do
  if grep -qxE -- "-[rwx-]+ $file" <<<"$contents"; then pass; else fail "$file is not in the package"; fi
done
for program in /usr/bin/dedupix /usr/bin/dedupix-cli; do
  if grep -qx -- "-rwxr-xr-x $program" <<<"$contents"; then pass; else fail "$program is not executable"; fi
done
# Nothing lands outside /usr/bin and /usr/share (no /usr/local, no headers or libraries).
stray="$(awk '{ print $2 }' <<<"$contents" | grep -vE '^/(usr/?|usr/bin/.*|usr/share/.*)?$' || true)"
if [ -z "$stray" ]; then pass; else fail "files outside /usr/bin and /usr/share: $stray"; fi

# Dependencies as dpkg-shlibdeps found them in the programs.
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libqt6core6 libqt6widgets6 libqt6gui6 libc6; do
  if grep -qE "(^|, )$library( |,|$)" <<<"$depends"; then pass; else fail "Depends lacks $library: $depends"; fi
done
# Open File goes through xdg-open.
[ "$(dpkg-deb -f "$deb" Recommends)" = xdg-utils ] && pass || fail "Recommends is not xdg-utils"
[ "$(dpkg-deb -f "$deb" Package)" = dedupix ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] &&
  pass || fail "package name or version is not dedupix $version"

# The files themselves, as the package installs them.
tree="$(mktemp -d)"
installed=false
cleanup() {
  rm -rf "$tree"
  if $installed; then apt-get purge -y -qq dedupix >/dev/null || true; fi
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$tree"
share="$tree/usr/share"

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

# In CI, the package installs with its dependencies, runs, and goes again.
if [ "${CI:-}" = "true" ]; then
  export DEBIAN_FRONTEND=noninteractive
  if out="$(apt-get install -y -qq "$deb" 2>&1)"; then
    installed=true
    pass
    [ "$(/usr/bin/dedupix-cli --version)" = "dedupix-cli $version" ] && pass || fail "installed dedupix-cli --version"
    [ "$(man -w dedupix-cli)" = /usr/share/man/man1/dedupix-cli.1.gz ] && pass || fail "man -w dedupix-cli"
    apt-get purge -y -qq dedupix >/dev/null || true
    if ! dpkg-query -W -f='${Status}' dedupix 2>/dev/null | grep -q "ok installed"; then
      installed=false
      pass
    else
      fail "apt-get purge dedupix"
    fi
  else
    fail "apt-get install $deb: $out"
  fi
fi

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
