#!/usr/bin/env bash
# Prints every include of a file in a views/ folder that reaches past its
# fence, and fails when there is one. A views file includes only ui/,
# platform/, shell/, the folders of its own area (chat/views/X.cpp: chat/...)
# and the folders of the libraries its library declares, PUBLIC or PRIVATE,
# in the kolvane_layer() calls of Kolvane/CMakeLists.txt; never net/ or
# cache/. What those libraries publish in turn stays out of reach. Both
# spellings count: "day/X.h" and <day/X.h> (an angle include whose first
# folder is one of Kolvane/'s; any other names a library's header). A path
# with ".." in it is refused wherever it leads.
set -euo pipefail
cd "$(dirname "$0")/.."

# One line per kolvane_layer() call: "<name> FOLDERS ... [PUBLIC ...] [PRIVATE ...]".
layers=$(awk '
  /^kolvane_layer\(/ { call = $0; open = 1 }
  open && !/^kolvane_layer\(/ { call = call " " $0 }
  open && /\)[[:space:]]*$/ { print call; open = 0 }
' Kolvane/CMakeLists.txt | sed -E -e 's/^kolvane_layer\(//' -e 's/\)[[:space:]]*$//' -e 's/[[:space:]]+/ /g')

declare -A folders
while read -r name rest; do
  folders[$name]=$(sed -E 's/^FOLDERS ([^A-Z]*[^A-Z ])( (PUBLIC|PRIVATE) .*)?$/\1/' <<<"$rest")
done <<<"$layers"

# An include in either spelling: its opening character and its path.
spelling='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]*)[">]'
status=0
while read -r name rest; do
  views=()
  for folder in ${folders[$name]}; do
    [[ $folder == */views ]] && views+=("$folder")
  done
  ((${#views[@]})) || continue
  # A name ending in "/" allows that folder and those under it; any other
  # allows that one folder.
  allowed=(ui/ platform/ shell/)
  for folder in ${folders[$name]}; do
    allowed+=("${folder%%/*}/")
  done
  for dependency in $rest; do
    [[ -n ${folders[$dependency]:-} ]] || continue
    for folder in ${folders[$dependency]}; do
      [[ $folder == net || $folder == cache ]] || allowed+=("$folder")
    done
  done
  for folder in "${views[@]}"; do
    for file in Kolvane/"$folder"/*.cpp Kolvane/"$folder"/*.h; do
      [[ -e $file ]] || continue
      while IFS=: read -r line include; do
        [[ $include =~ $spelling ]] || continue
        opening=${BASH_REMATCH[1]}
        header=${BASH_REMATCH[2]}
        if [[ $header == *..* ]]; then
          echo "$file:$line:$include"
          status=1
          continue
        fi
        [[ $header == */* ]] || continue
        if [[ $opening == "<" ]]; then
          [[ -d Kolvane/${header%%/*} ]] || continue
        fi
        dir=${header%/*}
        [[ $dir == net || $dir == net/* || $dir == cache || $dir == cache/* ]] && {
          echo "$file:$line:$include"
          status=1
          continue
        }
        fenced=1
        for entry in "${allowed[@]}"; do
          if [[ $entry == */ ]]; then
            [[ $dir/ == "$entry"* ]] && fenced=0
          else
            [[ $dir == "$entry" ]] && fenced=0
          fi
        done
        if ((fenced)); then
          echo "$file:$line:$include"
          status=1
        fi
      done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" || true)
    done
  done
done <<<"$layers"
exit $status
