#!/usr/bin/env bash
# Sets up the machine, checks formatting, builds with sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

mapfile -t sources < <(find Kolvane LocalBackend UpdaterBridge tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
if ((${#sources[@]})); then
  clang-format --dry-run -Werror "${sources[@]}"
fi

cmake --preset test
cmake --build --preset test
ctest --preset test --output-on-failure
