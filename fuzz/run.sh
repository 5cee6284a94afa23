#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a while, starting from its seeds
# and the corpus earlier runs left in build/fuzz/corpus. A crash stops the script; its
# input lands in build/fuzz/artifacts/TARGET/.
# Usage: fuzz/run.sh [seconds per target, default 60] [further libFuzzer options]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
(($# > 0)) && shift

cmake --workflow --preset fuzz
build=$PWD/build/fuzz

# Every target: its name, its seed folder under build/fuzz/seeds, its largest input in
# bytes (a directory holds at most 255 entries of 20 bytes; a few more test the tail).
targets=(
  "d88_fuzz images 65536"
  "tevidos_fuzz images 65536"
  "gzip_fuzz gzip 65536"
  "records_fuzz images 65536"
  "output_fuzz outputs 65536"
  "image_edit_fuzz systems 5113"
  "kz2_directory_fuzz directories 5120"
)

for target in "${targets[@]}"; do
  read -r name seeds max_len <<<"$target"
  corpus=$build/corpus/$name
  artifacts=$build/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  echo "== $name: ${seconds} s"
  "$build/bin/$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=25 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" "$corpus" "$build/seeds/$seeds"
done
