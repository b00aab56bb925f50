#!/usr/bin/env bash
# Sets up and builds Glimmora, then runs the whole test suite headless.
# ctest runs under a virtual X server so that tests which need a real
# window or OpenGL context have one; the others use the offscreen platform.
# A run that finds no test (a wrong -R, say) fails. The server keeps its
# connections when its last client leaves (-noreset): a reset drops the
# connections it has not yet set up, and a test starting just then would
# fail to open the display. Tests skipped for want of FUSE are listed at
# the end.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GLIMMORA_BUILD_DIR:-$repo/build}"
"$repo/scripts/setup.sh"
cd "$build"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --output-on-failure --no-tests=error --timeout 600 -j "$(nproc)" "$@" || status=$?
# The stalled-share tests need FUSE (/dev/fuse and the right to mount);
# without it they skip and pass: a run says so at its end, test by test.
if skipped="$(grep -a '^SKIP   : .* unavailable here | no stalling file system (FUSE)' \
        "$build/Testing/Temporary/LastTest.log" 2>/dev/null)"; then
    echo
    echo "NOT TESTED: $(wc -l <<<"$skipped") stalled-share tests skipped, for want of FUSE here:"
    sed 's/^SKIP   : /  /' <<<"$skipped"
fi
exit "$status"
