#!/usr/bin/env bash
# Times the Windows TEVIGRAB.exe under wine on a full extraction (317 files filling the whole
# data area) into a fresh folder, beside another TEVIGRAB.exe (an earlier release, or a build
# of another commit), with the listing to the null device (which wine gives the program as
# a character device, as NUL is), to a file and to a pipe: how much of the run the output
# costs.                                                          (target: to NUL <= 0.4)
# Needs wine and hyperfine; the wine prefix of the Windows tests (build/wineprefix) serves.
# Usage: bench/windows_bench.sh OTHER.exe [build folder, default build/windows] [runs, 10]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
other=$(realpath "${1:?the TEVIGRAB.exe to compare with}")
build=$(cd "${2:-$root/build/windows}" && pwd)
runs=${3:-10}
ours=$build/bin/TEVIGRAB.exe
mktevi=$root/build/default/bin/mktevi
for tool in "$ours" "$other" "$mktevi"; do
  [[ -f $tool ]] || { echo "missing $tool: build first (the windows and the default presets)" >&2; exit 2; }
done
for tool in wine hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix} WINEDEBUG=-all

work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/files" "$work/changed"
python3 "$root/bench/full_volume.py" "$work/files" "$work/changed"
(cd "$work/files" && "$mktevi" "$work/full.d88" F*.BIN)
cd "$work"
# One wine server for every run, so that no run pays for starting it.
wineserver -p
wine "$ours" --version >/dev/null

for target in NUL file pipe; do
  case $target in
    NUL) sink='> /dev/null' ;;
    file) sink='> listing.txt' ;;
    pipe) sink='| cat > /dev/null' ;;
  esac
  echo "listing to $target:"
  hyperfine -w 2 -r "$runs" --prepare "rm -rf '$work/out'" \
    -n other "wine '$other' -C out full.d88 $sink" \
    -n TEVIGRAB "wine '$ours' -C out full.d88 $sink" 2>&1 | grep -E "Time|±|faster" | sed 's/^/  /'
done
