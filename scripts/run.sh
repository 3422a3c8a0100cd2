#!/usr/bin/env bash
# Sets everything up and starts Dedupix. With a folder, the window searches it at once.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ $# -gt 0 ]; then
  exec "$root/build/ui/dedupix" --search "$1"
fi
exec "$root/build/ui/dedupix"
