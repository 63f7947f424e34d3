#!/usr/bin/env bash
# Sets up the machine, builds the app and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release
exec ./build/release/Kolvane/Kolvane "$@"
