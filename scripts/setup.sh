#!/usr/bin/env bash
# Installs the Debian packages Glimmora needs (only when some are missing),
# then configures and builds it in ./build. Safe to run again: a second run
# with nothing changed only asks dpkg and ninja, and returns quickly.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GLIMMORA_BUILD_DIR:-$repo/build}"

mapfile -t wanted < <(sed -e 's/#.*//' "$repo/scripts/packages.txt" | tr -s ' \t' '\n' | sed '/^$/d')

missing=()
installed="$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${wanted[@]}" 2>/dev/null || true)"
for p in "${wanted[@]}"; do
    if ! grep -q "^$p ii" <<<"$installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing missing packages: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
    launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${GLIMMORA_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}"
fi

cmake --build "$build"
