#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists the project's tracked source files (C++, Python, shell, CMake, and any script that starts
# with "#!") whose top lacks "SPDX-License-Identifier: MIT": the first line, or the second after a
# "#!" line. Exits 1 when there is one, so that a new file cannot forget it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
files="$(git ls-files)" || { echo "check-spdx.sh: $root is not a git checkout" >&2; exit 2; }

missing=0
while IFS= read -r file; do
  [ -f "$file" ] || continue # deleted but not yet committed
  case "$file" in
    *.cpp | *.h | *.py | *.sh | *.cmake | CMakeLists.txt | */CMakeLists.txt) ;;
    *) [ "$(head -c 2 "$file")" = '#!' ] || continue ;;
  esac
  top="$(head -n 1 "$file")"
  if [[ $top == '#!'* ]]; then top="$(sed -n 2p "$file")"; fi
  if [[ $top != *'SPDX-License-Identifier: MIT'* ]]; then
    echo "$file"
    missing=1
  fi
done <<<"$files"
if [ "$missing" -ne 0 ]; then
  echo "check-spdx.sh: the files above lack an 'SPDX-License-Identifier: MIT' line at the top" >&2
fi
exit "$missing"
