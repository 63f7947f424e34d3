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
  # The app's screen widgets know neither the backend client nor the cache:
  # what they show comes through their model. (Their tests may set up both.)
  # The build fences the rest, but an area's domain headers bring the wire
  # records of net/ along (and the food area's the cache), so a views library
  # can see those headers: this check keeps its own files off them.
  mapfile -t view_sources < <(printf '%s\n' "${sources[@]}" | grep '^Kolvane/.*/views/' || true)
  if ((${#view_sources[@]})) &&
    below=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(net|cache)/' "${view_sources[@]}"); then
    echo "test: files in views/ must not include net/ or cache/:" >&2
    echo "$below" >&2
    exit 1
  fi
  # An area's screens reach the shell through shell/ (the screen registry)
  # and their own models, never the app's state or the app. The build fences
  # most areas, but the day's and the chat's views still link the app state
  # for the files listed here (the shell's day and drawer and their setups),
  # and the chat's views publish it to whoever links them; no other file may
  # join them.
  reaching_app_state='^Kolvane/(chat/views/(ChatDrawerView[.](h|cpp)|ChatScreensSetup[.]cpp)|day/views/DayScreensSetup[.]cpp)$'
  mapfile -t area_views < <(printf '%s\n' "${view_sources[@]}" | grep -v '^Kolvane/app/' |
    grep -vE "$reaching_app_state" || true)
  if ((${#area_views[@]})) &&
    shell=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/' "${area_views[@]}"); then
    echo "test: files in views/ reach the shell through shell/, not app/:" >&2
    echo "$shell" >&2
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
