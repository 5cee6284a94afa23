#!/usr/bin/env bash
# Times the changes TEVIGRAB makes to an image beside the least a safe rewrite can cost: a
# copy of the image with cp followed by sync of the copy (one write of the image's bytes
# and one flush), side by side in one run:
#   append   one 10 KiB file added to an image of 300 files that has room for it
#                                                                        (target <= 1.5)
#   delete   the first file of a full image deleted (all 316 later files move)
#                                                                        (target <= 1.5)
#   create   a new image of 317 files (a full volume) made from them     (target <= 1.5)
# Before every timed run of either tool one and the same untimed step puts the image back
# (or removes the new one). The tools run in rounds, each round in another order; each
# ratio is the median of the rounds' ratios.
# Usage: bench/writing_bench.sh [build folder, default build/default] [rounds, default 21]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
rounds=${2:-21}
tevigrab=$build/bin/TEVIGRAB
mktevi=$build/bin/mktevi
for tool in "$tevigrab" "$mktevi"; do
  [[ -x $tool ]] || { echo "missing $tool: build first (cmake --workflow --preset default)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/full" "$work/changed" "$work/some"
python3 "$root/bench/full_volume.py" "$work/full" "$work/changed"
# 300 files of 4,448 bytes: 1,334,400 bytes, room for 10 KiB more.
cp "$work"/full/F[012]*.BIN "$work/some/"
ls "$work/some" | wc -l | grep -qx 300 || { echo "writing_bench: expected 300 files" >&2; exit 2; }
head -c 10240 /dev/urandom > "$work/add.bin"
(cd "$work/some" && "$mktevi" "$work/some.d88" F*.BIN)
(cd "$work/full" && "$mktevi" "$work/full.d88" F*.BIN)
mkdir "$work/run"

echo "images on $(df -T "$work" | awk 'NR == 2 { print $2 }'), $rounds rounds per condition"
python3 - "$work" "$tevigrab" "$rounds" <<'PY'
import glob, os, shutil, statistics, subprocess, sys, time

work, tevigrab, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
run = f"{work}/run"
image = f"{run}/disk.d88"
copy = f"{run}/copy.d88"
full_files = sorted(glob.glob(f"{work}/full/F*.BIN"))

def put_back(pristine):
    def prepare():
        for name in (image, copy):
            if os.path.exists(name):
                os.remove(name)
        if pristine:
            shutil.copyfile(pristine, image)
        subprocess.run(["sync"], check=True)
    return prepare

def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True, cwd=run)
    return time.perf_counter() - start

# The floor: the image's bytes written once and flushed, as cp and sync do.
def floor(source):
    return ["bash", "-c", f"cp '{source}' '{copy}' && sync '{copy}'"]

conditions = (
    ("append", put_back(f"{work}/some.d88"), [tevigrab, "-r", image, f"{work}/add.bin"],
     floor(f"{work}/some.d88")),
    ("delete", put_back(f"{work}/full.d88"), [tevigrab, "--delete", image, "F000.BIN"],
     floor(f"{work}/full.d88")),
    ("create", put_back(None), [tevigrab, "-c", image] + full_files, floor(f"{work}/full.d88")),
)
for name, prepare, command, baseline in conditions:
    ratios, ours, theirs = [], [], []
    for round in range(rounds):
        order = [("tevigrab", command), ("floor", baseline)]
        if round % 2:
            order.reverse()
        times = {}
        for who, what in order:
            prepare()
            times[who] = timed(what)
        ratios.append(times["tevigrab"] / times["floor"])
        ours.append(times["tevigrab"])
        theirs.append(times["floor"])
    # The last run of TEVIGRAB must have left what it was asked for.
    prepare()
    timed(command)
    listing = subprocess.run([tevigrab, "-l", image], capture_output=True, text=True, check=True).stdout
    print(f"{name:7s} TEVIGRAB {statistics.median(ours) * 1000:7.2f} ms, cp+sync "
          f"{statistics.median(theirs) * 1000:7.2f} ms, ratio {statistics.median(ratios):.2f} "
          f"(target <= 1.5), {listing.count(chr(10)) - 4} files after")
PY
