#!/usr/bin/env bash
# Sets everything up and starts Dedupix on a folder (default: your home folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ $# -eq 0 ]; then
  set -- "$HOME"
fi
exec "$root/build/cli/dedupix-cli" --progress "$@"
