#!/usr/bin/env bash
# Times a full TEVIGRAB extraction (317 files filling the whole data area) beside
# `tar -xf` of a tar archive holding the same files, and measures TEVIGRAB's peak memory.
# Usage: bench/tevigrab_bench.sh [build folder, default build/default]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
tevigrab=$build/bin/TEVIGRAB
mktevi=$build/bin/mktevi
for tool in "$tevigrab" "$mktevi"; do
  [[ -x $tool ]] || { echo "missing $tool: build first (cmake --workflow --preset default)" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/out"

# 317 files of 4,448 bytes, the last 32 bytes longer: 1,410,048 bytes in all.
python3 - "$work/files" <<'PY'
import random, sys
random.seed(317)
for i in range(317):
    size = 4448 + (32 if i == 316 else 0)
    with open(f"{sys.argv[1]}/F{i:03d}.BIN", "wb") as f:
        f.write(random.randbytes(size))
PY
(cd "$work/files" && "$mktevi" "$work/full.d88" F*.BIN && tar -cf "$work/full.tar" F*.BIN)

# Both must produce the same files, or the comparison means nothing.
(cd "$work/out" && "$tevigrab" "$work/full.d88" >/dev/null)
diff -r "$work/files" "$work/out" >/dev/null || { echo "TEVIGRAB's files differ from the originals" >&2; exit 1; }

cd "$work/out"
hyperfine --warmup 3 --min-runs 30 --export-json "$work/times.json" \
  --prepare "rm -f $work/out/*" \
  -n TEVIGRAB "$tevigrab $work/full.d88 >/dev/null" \
  -n "tar -xf" "tar -xf $work/full.tar"

peak_kib=$(/usr/bin/time -f %M "$tevigrab" "$work/full.d88" 2>&1 >/dev/null | tail -n 1)

python3 - "$work/times.json" "$peak_kib" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ratio = results["TEVIGRAB"] / results["tar -xf"]
peak = int(sys.argv[2]) / 1024
print(f"TEVIGRAB {results['TEVIGRAB'] * 1000:.2f} ms, tar -xf {results['tar -xf'] * 1000:.2f} ms, "
      f"ratio {ratio:.2f} (target at most 1.0)")
print(f"TEVIGRAB peak memory {peak:.1f} MiB (target at most 8 MiB)")
PY
