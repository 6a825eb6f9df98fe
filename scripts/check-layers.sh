#!/usr/bin/env bash
# The music library's layers read top-down: api → machine → chips and file →
# cpu and core. A file may include its own layer or one below it, never one
# above. Usage: check-layers.sh [LIBRARY_DIR] (default: sc68/ beside this script).
set -euo pipefail
root=${1:-"$(dirname "$0")/../sc68"}

# The layer of a folder (or of the public header, which is the api's).
layer() {
  case $1 in
    api|api68.h) echo 3 ;;
    machine) echo 2 ;;
    chips|file) echo 1 ;;
    cpu|core) echo 0 ;;
    *) echo -1 ;;
  esac
}

faults=0
for folder in api machine chips file cpu core; do
  [ -d "$root/$folder" ] || continue
  own=$(layer "$folder")
  while IFS= read -r hit; do
    file=${hit%%:*}
    included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${hit#*:}")
    target=${included%%/*}
    theirs=$(layer "$target")
    if [ "$theirs" -gt "$own" ]; then
      echo "$file includes \"$included\": $folder may not include $target (a higher layer)" >&2
      faults=$((faults + 1))
    fi
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$root/$folder" || true)
done

if [ "$faults" -ne 0 ]; then
  echo "$faults include(s) against the layers" >&2
  exit 1
fi
echo "layers: api -> machine -> chips and file -> cpu and core: no include goes up"
