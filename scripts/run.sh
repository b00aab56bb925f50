#!/usr/bin/env bash
# Sets up and builds Glimmora, then starts it (on FILE when one is given).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$repo/scripts/setup.sh"
exec "${GLIMMORA_BUILD_DIR:-$repo/build}/glimmora" "$@"
