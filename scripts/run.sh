#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets everything up and starts Dedupix. With folders, the window searches them at once; with a
# saved .Dedupix file, it loads that list.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "$root/build/ui/dedupix" "$@"
