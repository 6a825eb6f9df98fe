#!/usr/bin/env bash
# The project's C and C++ sources follow .clang-format: lists every place
# clang-format would change and fails when there is one. Changes nothing.
#
# Left out: tests/data/ (inputs of the tests, kept as they came) and
# sc68/machine/st_tos_rom.cpp (a byte table written by the st-tos-update
# target, cmake/StTosRom.cmake).
#
# Usage: check-format.sh [CLANG_FORMAT]
# (default: clang-format-14, the version .clang-format was written for, else
# clang-format; another version may format some constructs differently).
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=${1:-$(command -v clang-format-14 || command -v clang-format || true)}
if [ -z "$formatter" ]; then
  echo "check-format: clang-format not found (Debian: apt-get install clang-format-14)" >&2
  exit 2
fi

folders=(sc68 tools platform music frame display effects tests assets examples)
mapfile -d '' sources < <(find "${folders[@]}" -type f \
  \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
  -not -path 'tests/data/*' -not -path 'sc68/machine/st_tos_rom.cpp' -print0 | sort -z)

if ! "$formatter" --dry-run --Werror "${sources[@]}"; then
  echo "check-format: sources that clang-format would change (see above); to apply:" >&2
  echo "  $formatter -i <file>..." >&2
  exit 1
fi
echo "check-format: ${#sources[@]} sources as .clang-format has them"
