#!/usr/bin/env bash
# same_renders.sh NODE WEB_SC68RENDER NATIVE_SC68RENDER SOURCE_DIR
# The browser build's sc68render (WebAssembly, under node) renders the tune's
# 120 s and the four SNDH files' 60 s into the same bytes as the native one.
set -euo pipefail
node=$1 web=$2 native=$3 top=$4
if [[ ! -x $native ]]; then
  echo "no native sc68render at $native: build it first (make test-web does)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SC68_HOME=$work/home
failed=0
for entry in assets/tune.sc68:120 tests/data/sndh/Bla.sndh:60 tests/data/sndh/Lap_27.sndh:60 \
             tests/data/sndh/Sad.sndh:60 tests/data/sndh/Yaa_Taaru.sndh:60; do
  file=$top/${entry%:*} seconds=${entry##*:}
  name=$(basename "$file")
  "$native" "$file" -s "$seconds" -o "$work/native.wav" >/dev/null
  "$node" "$web" "$file" -s "$seconds" -o "$work/web.wav" >/dev/null
  want=$(sha256sum <"$work/native.wav" | cut -c1-16)
  got=$(sha256sum <"$work/web.wav" | cut -c1-16)
  if [[ $want == "$got" ]]; then
    echo "$name $seconds s: $got, the same"
  else
    echo "$name $seconds s: WebAssembly $got, native $want"
    cmp "$work/native.wav" "$work/web.wav" | head -n 1 || true
    failed=1
  fi
done
exit $failed
