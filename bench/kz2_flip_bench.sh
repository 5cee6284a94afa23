#!/usr/bin/env bash
# Times KZ2_Flip on a sparse 5 GiB archive with 255 entries beside a 1 KiB archive in one
# hyperfine run, and checks that the big archive's directory really was rewritten.
# Usage: bench/kz2_flip_bench.sh [build folder, default build/default]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
flip=$build/bin/KZ2_Flip
[[ -x $flip ]] || { echo "missing $flip: build first (cmake --workflow --preset default)" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
big=$work/big.kz2
small=$work/small.kz2
big_size=$((5 * 1024 * 1024 * 1024))
big_directory=$((255 * 20))
# 1 KiB holds at most 50 entries after the 9-byte header.
small_size=1024
small_directory=$((50 * 20))

# The header: the signature, five filler bytes, the entry count (255 and 50, in octal).
printf 'KZ2\0\0\0\0\0\377' >"$big"
truncate -s "$big_size" "$big"
printf 'KZ2\0\0\0\0\0\062' >"$small"
truncate -s "$small_size" "$small"

# Zeros over both directories before every run, so that each run scrambles all entries.
zero_directory() {  # file, file size, directory size
  echo "dd if=/dev/zero of=$1 bs=$3 count=1 seek=$(($2 - $3)) oflag=seek_bytes conv=notrunc status=none"
}
reset=$work/reset.sh
{
  zero_directory "$big" $big_size $big_directory
  zero_directory "$small" $small_size $small_directory
} >"$reset"

# Without a shell in between, so that the few milliseconds of a run are the program's own.
hyperfine -N --warmup 5 --min-runs 100 --export-json "$work/times.json" --prepare "bash $reset" \
  -n "5 GiB" "$flip $big" \
  -n "1 KiB" "$flip $small"

# One more run from zeros: the big archive's last 255 x 20 bytes must all be 0xFF, the
# header and the length unchanged.
bash "$reset"
shown=$("$flip" "$big") || { echo "KZ2_Flip failed on the big archive: $shown" >&2; exit 1; }
[[ $shown == $'KZ2暗号化ツール\n処理が終了しました' ]] || { echo "unexpected message: $shown" >&2; exit 1; }
cmp -s <(tail -c "$big_directory" "$big") <(head -c "$big_directory" /dev/zero | tr '\0' '\377') ||
  { echo "the big archive's directory was not rewritten" >&2; exit 1; }
cmp -s <(head -c 9 "$big") <(printf 'KZ2\0\0\0\0\0\377') || { echo "the header changed" >&2; exit 1; }
[[ $(stat -c %s "$big") == "$big_size" ]] || { echo "the big archive's length changed" >&2; exit 1; }
echo "check: the big archive's $big_directory directory bytes are all 0xFF; header and length unchanged"

python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ratio = results["5 GiB"] / results["1 KiB"]
print(f"KZ2_Flip 5 GiB {results['5 GiB'] * 1000:.2f} ms, 1 KiB {results['1 KiB'] * 1000:.2f} ms, "
      f"ratio {ratio:.2f} (target at most 1.2)")
PY
