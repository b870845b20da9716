#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:  ./test.sh
# Extra arguments go to ctest (e.g. ./test.sh -R Parser). Set VELTO_PRESET=asan or tsan for a
# sanitizer build. VELTO_FUZZ_SECONDS=N also runs every fuzz target for N seconds afterwards
# (scripts/fuzz.sh); it is off unless set.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
PRESET=${VELTO_PRESET:-default}
cmake --preset "$PRESET"
cmake --build --preset "$PRESET"

CTEST=(ctest --preset "$PRESET" --output-on-failure -j "$(nproc)" "$@")

# Graphics tests need a display; give them a virtual one when there is none.
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "${CTEST[@]}"
else
    "${CTEST[@]}"
fi

if [[ "${VELTO_FUZZ_SECONDS:-0}" != 0 ]]; then
    scripts/fuzz.sh "$VELTO_FUZZ_SECONDS"
fi
