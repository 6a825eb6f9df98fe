#!/usr/bin/env bash
# run-fuzzers.sh BUILD SECONDS: runs every fuzz-* target in BUILD/bin for SECONDS
# on a scratch copy of its seed corpus; fails on the first finding.
set -euo pipefail
build=$1
seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
# Flags of one target beside the common ones. fuzz-api68 runs thousands of
# short inputs a minute: libFuzzer's entropic input scheduling costs it more
# than a third of its time (it weighs every feature of every run), and a
# minute without it reached about 15 % more coverage and 30 % more features
# from the seed corpus.
declare -A targetFlags=([api68]="-entropic=0")
targets=("$build"/bin/fuzz-*)
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "no fuzz targets"
  exit 0
fi
for target in "${targets[@]}"; do
  name=${target##*/fuzz-}
  work=$(mktemp -d)
  seeds="$top/tests/fuzz/corpus/$name"
  [[ -d "$seeds" ]] && cp -r "$seeds/." "$work/"
  echo "== fuzz-$name for ${seconds}s"
  # shellcheck disable=SC2086 # the flags are words
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 ${targetFlags[$name]:-} \
    -artifact_prefix="$build/fuzz-$name-" "$work" 2>&1 | tail -n 5
  status=${PIPESTATUS[0]}
  rm -rf "$work"
  if [[ $status -ne 0 ]]; then
    echo "fuzz-$name found a problem (see $build/fuzz-$name-*)"
    exit 1
  fi
done
