#!/usr/bin/env bash
# Times TEVIGRAB on a collection beside what a user would do without it, and measures its
# peak memory:
#   each      TEVIGRAB -x over 50 full images (317 files each) into a fresh folder, beside
#             a shell loop that makes each image's folder and runs tar -xf of the same
#             files into it                                           (target <= 0.8)
#   catalogue TEVIGRAB --json -l of one full image, beside sha1sum over its 317 files
#             already extracted and in the page cache                 (target <= 0.8)
# Before every timed run of either the same step makes the folder. The two run in pairs, in
# turn first; each ratio is the median of the pairs' ratios.
# Usage: bench/collection_bench.sh [build folder, default build/default] [pairs, default 21]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
pairs=${2:-21}
tevigrab=$build/bin/TEVIGRAB
mktevi=$build/bin/mktevi
for tool in "$tevigrab" "$mktevi" /usr/bin/time sha1sum; do
  [[ -x $tool || -n $(command -v "$tool") ]] || { echo "missing $tool: build first, and install time" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 50 images of 317 files each filling the data area, each image's bytes its own; their
# files as tar archives.
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
random.seed(50)
for image in range(50):
    folder = f"{work}/files{image:02d}"
    os.mkdir(folder)
    for i in range(317):
        with open(f"{folder}/F{i:03d}.BIN", "wb") as f:
            f.write(random.randbytes(4448 + (32 if i == 316 else 0)))
PY
for folder in "$work"/files*; do
  image=$(basename "$folder" | sed 's/files/disk/')
  (cd "$folder" && "$mktevi" "$work/$image.d88" F*.BIN && tar -cf "$work/$image.tar" F*.BIN)
done

echo "output folder on $(df -T "$work" | awk 'NR == 2 { print $2 }'), $pairs pairs per condition"
python3 - "$work" "$tevigrab" "$pairs" <<'PY'
import glob, os, shutil, statistics, subprocess, sys, time

work, tevigrab, pairs = sys.argv[1], sys.argv[2], int(sys.argv[3])
out = f"{work}/out"
images = sorted(glob.glob(f"{work}/disk*.d88"))

def empty():
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)

def nothing():
    pass

def peak_kib(command):
    measured = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, check=True)
    return int(measured.stderr.split()[-1])

def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

loop = "; ".join(f'mkdir "{out}/{os.path.basename(i)[:-4]}" && tar -xf "{i[:-4]}.tar" -C "{out}/{os.path.basename(i)[:-4]}"'
                 for i in images)
first = f"{work}/files00"
conditions = (
    ("each", empty, [tevigrab, "-x", "-C", out] + images, ["bash", "-c", loop]),
    ("catalogue", nothing, [tevigrab, "--json", "-l", images[0]],
     ["sha1sum"] + sorted(glob.glob(f"{first}/*"))),
)
# The same files either way, or the comparison means nothing.
empty()
subprocess.run(conditions[0][2], stdout=subprocess.DEVNULL, check=True)
made = sorted(os.path.relpath(p, out) for p in glob.glob(f"{out}/*/*"))
empty()
subprocess.run(conditions[0][3], check=True)
if made != sorted(os.path.relpath(p, out) for p in glob.glob(f"{out}/*/*")):
    sys.exit("each: TEVIGRAB and the tar loop left other files")

peak = 0
for name, prepare, ours, theirs in conditions:
    prepare()
    peak = max(peak, peak_kib(ours))
    times = {"TEVIGRAB": [], "other": []}
    ratios = []
    for pair in range(pairs + 2):  # the first two warm up
        got = {}
        for label, command in (("TEVIGRAB", ours), ("other", theirs))[:: 1 if pair % 2 == 0 else -1]:
            prepare()
            got[label] = timed(command)
        if pair >= 2:
            for label in got:
                times[label].append(got[label])
            ratios.append(got["TEVIGRAB"] / got["other"])
    mean = {label: statistics.mean(values) * 1000 for label, values in times.items()}
    print(f"{name:9} TEVIGRAB {mean['TEVIGRAB']:7.2f} ms, {theirs[0]} {mean['other']:7.2f} ms (means); "
          f"ratio {statistics.median(ratios):.2f} (of means {mean['TEVIGRAB'] / mean['other']:.2f}; "
          f"target at most 0.8)")
print(f"TEVIGRAB peak memory {peak / 1024:.1f} MiB (target at most 8 MiB)")
PY
