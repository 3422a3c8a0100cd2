#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists the project's tracked source files (C++, Python, shell, CMake, and any script that starts
# with "#!") whose top lacks "SPDX-License-Identifier: MIT": the first line, or the second after a
# "#!" line. Exits 1 when there is one, so that a new file cannot forget it. With --fix, adds the
# line to those files instead (after the "#!" line where there is one) and exits 0.
set -euo pipefail
fix=false
case "${1:-}" in
  --fix) fix=true ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
files="$(git ls-files)" || { echo "check-spdx.sh: $root is not a git checkout" >&2; exit 2; }

missing=0
while IFS= read -r file; do
  [ -f "$file" ] || continue # deleted but not yet committed
  case "$file" in
    *.cpp | *.h | *.py | *.sh | *.cmake | CMakeLists.txt | */CMakeLists.txt) ;;
    *) [ "$(head -c 2 "$file" | tr -d '\0')" = '#!' ] || continue ;; # binary files (seeds) may start with NUL bytes
  esac
  top="$(head -n 1 "$file")"
  if [[ $top == '#!'* ]]; then top="$(sed -n 2p "$file")"; fi
  [[ $top == *'SPDX-License-Identifier: MIT'* ]] && continue
  if $fix; then
    case "$file" in
      *.cpp | *.h) line='// SPDX-License-Identifier: MIT' ;;
      *) line='# SPDX-License-Identifier: MIT' ;;
    esac
    if [ ! -s "$file" ]; then
      echo "$line" >"$file" # sed has no first line to put it before
    elif [ "$(head -c 2 "$file")" = '#!' ]; then
      sed -i "1a $line" "$file"
    else
      sed -i "1i $line" "$file"
    fi
    echo "$file: added the SPDX line"
  else
    echo "$file"
    missing=1
  fi
done <<<"$files"
if [ "$missing" -ne 0 ]; then
  echo "check-spdx.sh: the files above lack an 'SPDX-License-Identifier: MIT' line at the top" \
    "(scripts/check-spdx.sh --fix adds it)" >&2
fi
exit "$missing"
