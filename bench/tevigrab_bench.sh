#!/usr/bin/env bash
# Times a full TEVIGRAB extraction (317 files filling the whole data area) beside `tar -xf`
# of a tar archive holding the same files, in three conditions, and measures TEVIGRAB's
# peak memory:
#   fresh    into an empty folder                                         (target <= 0.8)
#   same     the same image again, over the files of a previous run       (target <= 0.5)
#   changed  an image whose every file differs (same sizes), over the
#            files of a previous run                                      (target <= 1.0)
# Before every timed run of either tool the same step makes the folder: emptied, and for
# the last two conditions filled with the first image's files, freshly written by tar as a
# previous run leaves them. The two tools run in pairs, in turn first, so that both meet
# the same state of the system; each ratio is the median of the pairs' ratios.
# Usage: bench/tevigrab_bench.sh [build folder, default build/default] [pairs, default 41]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
pairs=${2:-41}
tevigrab=$build/bin/TEVIGRAB
mktevi=$build/bin/mktevi
for tool in "$tevigrab" "$mktevi" /usr/bin/time; do
  [[ -x $tool ]] || { echo "missing $tool: build first (cmake --workflow --preset default), and install time" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/changed"

# 317 files of 4,448 bytes, the last 32 bytes longer: 1,410,048 bytes in all; the changed
# set holds every byte complemented.
python3 - "$work/files" "$work/changed" <<'PY'
import random, sys
random.seed(317)
for i in range(317):
    size = 4448 + (32 if i == 316 else 0)
    data = random.randbytes(size)
    for folder, contents in ((sys.argv[1], data), (sys.argv[2], bytes(b ^ 0xFF for b in data))):
        with open(f"{folder}/F{i:03d}.BIN", "wb") as f:
            f.write(contents)
PY
for set in files changed; do
  (cd "$work/$set" && "$mktevi" "$work/$set.d88" F*.BIN && tar -cf "$work/$set.tar" F*.BIN)
done

echo "output folder on $(df -T "$work" | awk 'NR == 2 { print $2 }'), $pairs pairs per condition"
python3 - "$work" "$tevigrab" "$pairs" <<'PY'
import os, shutil, statistics, subprocess, sys, time

work, tevigrab, pairs = sys.argv[1], sys.argv[2], int(sys.argv[3])
out = f"{work}/out"

def empty():
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)

def previous():
    empty()
    subprocess.run(["tar", "-xf", f"{work}/files.tar", "-C", out], check=True)

def same_files(expected):
    names = sorted(os.listdir(out))
    if names != sorted(os.listdir(f"{work}/{expected}")):
        return False
    return all(open(f"{out}/{n}", "rb").read() == open(f"{work}/{expected}/{n}", "rb").read() for n in names)

def peak_kib(command):
    # GNU time, not this process's fork, whose size would count as the child's.
    measured = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, check=True)
    return int(measured.stderr.split()[-1])

def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

peak = 0
for condition, prepare, image, target in (("fresh", empty, "files", 0.8),
                                          ("same", previous, "files", 0.5),
                                          ("changed", previous, "changed", 1.0)):
    ours = [tevigrab, "-C", out, f"{work}/{image}.d88"]
    tar = ["tar", "-xf", f"{work}/{image}.tar", "-C", out]
    # Both must leave the same files, or the comparison means nothing.
    for command in (ours, tar):
        prepare()
        subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
        if not same_files(image):
            sys.exit(f"{condition}: {command[0]} left other files than the {image}")
    prepare()
    peak = max(peak, peak_kib(ours))

    times = {"TEVIGRAB": [], "tar": []}
    ratios = []
    for pair in range(pairs + 3):  # the first three warm up
        got = {}
        for name, command in (("TEVIGRAB", ours), ("tar", tar))[:: 1 if pair % 2 == 0 else -1]:
            prepare()
            got[name] = timed(command)
        if pair >= 3:
            for name in got:
                times[name].append(got[name])
            ratios.append(got["TEVIGRAB"] / got["tar"])
    mean = {name: statistics.mean(values) * 1000 for name, values in times.items()}
    print(f"{condition:8} TEVIGRAB {mean['TEVIGRAB']:6.2f} ms, tar -xf {mean['tar']:6.2f} ms (means); "
          f"ratio {statistics.median(ratios):.2f} (of means {mean['TEVIGRAB'] / mean['tar']:.2f}; "
          f"target at most {target})")
print(f"TEVIGRAB peak memory {peak / 1024:.1f} MiB (target at most 8 MiB)")
PY
