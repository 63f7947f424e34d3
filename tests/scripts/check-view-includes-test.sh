#!/usr/bin/env bash
# The views fence (scripts/check-view-includes.sh) over a small tree of its
# own: each trial include is put alone in a views file and must pass or be
# refused as the table says, whatever its spelling. Then the real tree must
# pass.
set -uo pipefail
check=${1:-"$(dirname "$0")/../../scripts/check-view-includes.sh"}
check=$(cd "$(dirname "$check")" && pwd)/$(basename "$check")
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/scripts" "$tree/Kolvane"
cp "$check" "$tree/scripts/"
for folder in platform net day cache health health/views scale scale/views sheets sheets/views \
  shell ui; do
  mkdir -p "$tree/Kolvane/$folder"
done
cat >"$tree/Kolvane/CMakeLists.txt" <<'LAYERS'
kolvane_layer(KolvanePlatform FOLDERS platform PUBLIC Qt6::Core)
kolvane_layer(KolvaneNet FOLDERS net PUBLIC KolvanePlatform)
kolvane_layer(KolvaneDay FOLDERS day PUBLIC KolvaneNet)
kolvane_layer(KolvaneCache FOLDERS cache PUBLIC KolvaneDay)
kolvane_layer(KolvaneHealth FOLDERS health PUBLIC KolvaneDay PRIVATE KolvaneCache)
kolvane_layer(KolvaneScale FOLDERS scale PUBLIC KolvaneDay)
kolvane_layer(KolvaneSheets FOLDERS sheets PUBLIC KolvaneDay)
kolvane_layer(KolvaneShell FOLDERS shell PUBLIC KolvanePlatform)
kolvane_layer(KolvaneUi FOLDERS ui PUBLIC Qt6::Widgets PRIVATE KolvanePlatform)
kolvane_layer(KolvaneHealthViews FOLDERS health/views PUBLIC KolvaneUi KolvaneHealth
              PRIVATE KolvaneShell)
kolvane_layer(KolvaneScaleViews FOLDERS scale/views PUBLIC KolvaneUi PRIVATE KolvaneScale KolvaneShell)
kolvane_layer(KolvaneSheetsViews FOLDERS sheets/views PUBLIC KolvaneUi KolvaneSheets
              PRIVATE KolvaneHealthViews KolvaneShell)
LAYERS

# file in Kolvane/ | include line | pass or refuse
trials=(
  # What a views file may include.
  'scale/views/Trial.cpp|#include "ui/PulseLabel.h"|pass'
  'scale/views/Trial.cpp|#include <ui/PulseLabel.h>|pass'
  'scale/views/Trial.cpp|#include "platform/Clock.h"|pass'
  'scale/views/Trial.cpp|#include "shell/ShellScreens.h"|pass'
  'scale/views/Trial.cpp|#include "scale/ScaleManager.h"|pass'
  'scale/views/Trial.cpp|#include "scale/views/ScaleSymbols.h"|pass'
  'scale/views/Trial.cpp|#include "ScaleSymbols.h"|pass'
  'scale/views/Trial.cpp|#include <QWidget>|pass'
  'scale/views/Trial.cpp|#include <qcoro/qcorotask.h>|pass'
  'scale/views/Trial.cpp|#include <unicode/dtptngen.h>|pass'
  'sheets/views/Trial.cpp|#include "health/views/WeightLink.h"|pass'
  'sheets/views/Trial.cpp|#include <health/views/WeightLink.h>|pass'
  'sheets/views/Trial.cpp|#include "sheets/SheetLink.h"|pass'
  # net/ and cache/, in both spellings, even through a declared library.
  'scale/views/Trial.cpp|#include "net/APIClient.h"|refuse'
  'scale/views/Trial.cpp|#include <net/APIClient.h>|refuse'
  'scale/views/Trial.cpp|#include "cache/LocalCache.h"|refuse'
  'scale/views/Trial.cpp|#include <cache/LocalCache.h>|refuse'
  'health/views/Trial.cpp|#include "cache/LocalCache.h"|refuse'
  'health/views/Trial.cpp|#include <net/APIClient.h>|refuse'
  # Another area, or what a declared library publishes in turn.
  'scale/views/Trial.cpp|#include "day/DayStateStore.h"|refuse'
  'scale/views/Trial.cpp|#include <day/DayStateStore.h>|refuse'
  'scale/views/Trial.h|#include <day/DayStateStore.h>|refuse'
  'scale/views/Trial.cpp|  #  include <day/DayStateStore.h>|refuse'
  'scale/views/Trial.cpp|#include<day/DayStateStore.h>|refuse'
  'scale/views/Trial.cpp|#include"day/DayStateStore.h"|refuse'
  'scale/views/Trial.cpp|#include <health/views/WeightLink.h>|refuse'
  'scale/views/Trial.cpp|#include <sheets/SheetLink.h>|refuse'
  'sheets/views/Trial.cpp|#include "health/HealthStore.h"|refuse'
  'sheets/views/Trial.cpp|#include <health/HealthStore.h>|refuse'
  'sheets/views/Trial.cpp|#include <day/DayKey.h>|refuse'
  'sheets/views/Trial.cpp|#include "scale/views/ScaleSymbols.h"|refuse'
  # ".." anywhere, also where the path lands in an allowed folder.
  'scale/views/Trial.cpp|#include "../../day/DayStateStore.h"|refuse'
  'scale/views/Trial.cpp|#include "../ScaleManager.h"|refuse'
  'scale/views/Trial.cpp|#include "ui/../day/DayStateStore.h"|refuse'
  'scale/views/Trial.cpp|#include <ui/../net/APIClient.h>|refuse'
  'scale/views/Trial.cpp|#include "scale/../net/APIClient.h"|refuse'
  'scale/views/Trial.cpp|#include "ui/../ui/PulseLabel.h"|refuse'
  'sheets/views/Trial.cpp|#include <health/views/../HealthStore.h>|refuse'
  'scale/views/Trial.cpp|#include <../day/DayStateStore.h>|refuse'
)

passed=0
failed=0
for trial in "${trials[@]}"; do
  IFS='|' read -r file include expected <<<"$trial"
  rm -f "$tree"/Kolvane/*/views/Trial.*
  printf '%s\n' "$include" >"$tree/Kolvane/$file"
  output=$(bash "$tree/scripts/check-view-includes.sh" 2>&1)
  result=$?
  if [[ $expected == pass ]] && ((result == 0)) && [[ -z $output ]]; then
    ((passed++))
  elif [[ $expected == refuse ]] && ((result == 1)) &&
    [[ $output == "Kolvane/$file:1:$include" ]]; then
    ((passed++))
  else
    echo "FAILED: $file: $include: expected $expected, got status $result: $output"
    ((failed++))
  fi
done

# The real tree keeps to its fence.
if output=$(bash "$check" 2>&1); then
  ((passed++))
else
  echo "FAILED: the tree's own views reach past their fence:"
  echo "$output"
  ((failed++))
fi

echo "$passed passed, $failed failed"
((failed == 0))
