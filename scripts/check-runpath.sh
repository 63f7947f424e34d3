#!/usr/bin/env bash
# Reads the library search paths (RUNPATH and RPATH) of every ELF executable
# and shared library under the given folders and fails when an entry is empty
# or relative: the loader resolves such an entry against the folder the
# program is started from, so a library planted there would be loaded.
# Entries must be absolute or anchored at the binary with $ORIGIN.
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 <folder>..." >&2
  exit 2
fi

status=0
checked=0
while IFS= read -r -d '' file; do
  # Only ELF objects: the magic number, read without running anything.
  [[ $(head -c 4 "$file" 2>/dev/null | od -An -c | tr -d ' \n') == '177ELF' ]] || continue
  checked=$((checked + 1))
  while IFS= read -r path; do
    # Split on ":" keeping empty fields, including a leading or trailing one.
    IFS=':' read -r -a entries <<<"$path:"
    for entry in "${entries[@]}"; do
      if [[ -z $entry ]]; then
        echo "runpath: $file has an empty search path entry: [$path]" >&2
        status=1
        break
      elif [[ $entry != /* && $entry != '$ORIGIN' && $entry != '$ORIGIN/'* &&
        $entry != '${ORIGIN}' && $entry != '${ORIGIN}/'* ]]; then
        echo "runpath: $file has a relative search path entry \"$entry\": [$path]" >&2
        status=1
        break
      fi
    done
  done < <(readelf -d "$file" 2>/dev/null | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
done < <(find "$@" -type f \( -name '*.so' -o -name '*.so.*' -o -perm -u+x \) \
  -not -path '*/CMakeFiles/*' -print0)

echo "runpath: checked $checked ELF files"
exit $status
