#!/usr/bin/env bash
# Installs what is missing, builds VeltoPlayer (Release) and runs it with the given arguments:
#   ./run.sh examples/hello [options]
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target veltoplayer
cd "$OLDPWD" 2>/dev/null || true
exec "$ROOT/build/release/bin/veltoplayer" "$@"
