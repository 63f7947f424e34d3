#!/usr/bin/env bash
# Sets up the machine, checks formatting, builds with sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# What each build has to work with, so that one that runs out of disk says so.
disk_left() { df -h . | sed 's/^/disk: /'; }
disk_left

mapfile -t sources < <(find Kolvane LocalBackend UpdaterBridge MediaBridge ChartBridge tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
if ((${#sources[@]})); then
  clang-format --dry-run -Werror "${sources[@]}"
  # Includes name a folder from the top ("net/APIClient.h"): one written
  # relative to the file ("../chat/X.h") would slip past the layers' header
  # staging and let a folder reach one above it.
  if relative=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"\.\./' "${sources[@]}"); then
    echo "test: includes must not climb out of their folder with \"../\":" >&2
    echo "$relative" >&2
    exit 1
  fi
  # One fence for the app's screen widgets: a file in a views/ folder
  # includes only ui/, platform/, shell/, its own area and the folders of the
  # libraries its library declares in Kolvane/CMakeLists.txt, and never net/
  # or cache/ (what it shows comes through its model). The build alone would
  # let a views library see every header its declared libraries publish in
  # turn (a scale screen the day's store, a reminders screen the chat's), so
  # this check holds each views file to what its library names.
  if ! fence=$(bash scripts/check-view-includes.sh); then
    echo "test: files in views/ include only ui/, platform/, shell/, their own area and the libraries their library declares (never net/ or cache/):" >&2
    echo "$fence" >&2
    exit 1
  fi
fi

cmake --preset test
cmake --build --preset test

# No binary, built or installed, may search an empty or relative folder for
# its libraries (the loader would read those against the folder the program
# is started from).
bash scripts/check-runpath.sh build/test
install_root=$(mktemp -d)
trap 'rm -rf "$install_root"' EXIT
cmake --install build/test --prefix "$install_root" >/dev/null
bash scripts/check-runpath.sh "$install_root"
# The installed copy is close to a gigabyte: it goes before the tests and the
# clang build need the room.
rm -rf "$install_root"

ctest --preset test --output-on-failure

# The sanitizer build is some 8 GB, which a CI runner's disk may not spare
# beside the clang build, and a CI clone is thrown away after its run: there,
# once its tests have passed, it goes. A developer's tree keeps it for the
# next run.
if [[ ${KOLVANE_DISCARD_TEST_BUILD:-0} == 1 ]]; then
  rm -rf build/test
fi

# A short fuzz smoke run: every fuzzer for about 30 seconds, starting from its
# seed corpus in fuzz/corpus/<name>. What it finds on the way goes to a scratch
# folder in the build tree, never into the seeds; a crash fails the script.
disk_left
cmake --preset fuzz
cmake --build --preset fuzz
bash scripts/check-runpath.sh build/fuzz
fuzz_seconds=${KOLVANE_FUZZ_SECONDS:-30}
mapfile -t fuzzers < <(find build/fuzz/fuzz -maxdepth 1 -type f -name '*Fuzzer' -perm -u+x | sort)
if ((${#fuzzers[@]} == 0)); then
  echo "test: no fuzzers were built" >&2
  exit 1
fi
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  seeds="fuzz/corpus/$name"
  if [[ ! -d $seeds ]]; then
    echo "test: $name has no seed corpus in $seeds" >&2
    exit 1
  fi
  scratch="build/fuzz/scratch/$name"
  rm -rf "$scratch"
  mkdir -p "$scratch" build/fuzz/artifacts
  echo "fuzz: $name for ${fuzz_seconds}s"
  "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="build/fuzz/artifacts/$name-" -print_final_stats=1 "$scratch" "$seeds"
done
