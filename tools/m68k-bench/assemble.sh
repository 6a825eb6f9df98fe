#!/bin/sh
# Rebuilds workload.bin from workload.s with binutils for m68k
# (Debian: binutils-m68k-linux-gnu). The build uses the committed workload.bin
# and does not need these tools.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
m68k-linux-gnu-as -m68000 -o "$tmp/workload.o" workload.s
m68k-linux-gnu-ld -Ttext=0x1000 -e _start -o "$tmp/workload.elf" "$tmp/workload.o"
m68k-linux-gnu-objcopy -O binary "$tmp/workload.elf" workload.bin
echo "workload.bin: $(wc -c < workload.bin) bytes"
