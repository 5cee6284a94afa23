#!/usr/bin/env bash
# Times a full TEVIGRAB extraction (317 files filling the whole data area) beside `tar -xf`
# of a tar archive holding the same files, in three conditions, and measures TEVIGRAB's
# peak memory:
#   fresh    into an empty folder; beside tar, and beside the floor: a minimal C writer
#            (bench/floor_writer.c) that reads the image once into one buffer and makes
#            each file from it with one open, write and close
#                                                (target <= 1.05 of the floor, <= 0.95 of tar)
#   same     the same image again, over the files of a previous run       (target <= 0.3)
#   changed  an image whose every file differs (same sizes), over the
#            files of a previous run                                      (target <= 1.3)
#   stdout   every file onto standard output (-O) through a pipe, beside tar -xOf through
#            a pipe                                                       (target <= 1.0)
# Before every timed run of any tool the same step makes the folder: emptied, and for the
# last two conditions filled with the first image's files, freshly written by tar as a
# previous run leaves them. The tools run in rounds, each round in another order, so that
# all meet the same state of the system; each ratio is the median of the rounds' ratios.
# TEVIGRAB's listing goes to /dev/null, or with "file" as the third argument into a file,
# as a log would take it.
# Usage: bench/tevigrab_bench.sh [build folder, default build/default] [rounds, default 41]
#        [listing: null or file, default null]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
pairs=${2:-41}
listing=${3:-null}
tevigrab=$build/bin/TEVIGRAB
mktevi=$build/bin/mktevi
for tool in "$tevigrab" "$mktevi" /usr/bin/time; do
  [[ -x $tool ]] || { echo "missing $tool: build first (cmake --workflow --preset default), and install time" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/changed"
cc -O2 -o "$work/floor_writer" "$root/bench/floor_writer.c"

python3 "$root/bench/full_volume.py" "$work/files" "$work/changed"
for set in files changed; do
  (cd "$work/$set" && "$mktevi" "$work/$set.d88" F*.BIN && tar -cf "$work/$set.tar" F*.BIN)
done

echo "output folder on $(df -T "$work" | awk 'NR == 2 { print $2 }'), $pairs rounds per condition, listing to $listing"
python3 - "$work" "$tevigrab" "$pairs" "$listing" <<'PY'
import os, shutil, statistics, subprocess, sys, time

work, tevigrab, pairs, listing = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
out = f"{work}/out"
log = open(f"{work}/listing.txt", "w") if listing == "file" else subprocess.DEVNULL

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

def timed(command, stdout):
    start = time.perf_counter()
    subprocess.run(command, stdout=stdout, check=True)
    return time.perf_counter() - start

peak = 0
def piped(command):
    return ["bash", "-c", " ".join(f"'{word}'" for word in command) + " 2>/dev/null | cat"]

for condition, prepare, image, targets in (
        ("fresh", empty, "files", {"floor": 1.05, "tar": 0.95}),
        ("same", previous, "files", {"tar": 0.3}),
        ("changed", previous, "changed", {"tar": 1.3}),
        ("stdout", empty, "files", {"tar": 1.0})):
    if condition == "stdout":
        tools = {"TEVIGRAB": piped([tevigrab, "-O", f"{work}/{image}.d88"]),
                 "tar": piped(["tar", "-xOf", f"{work}/{image}.tar"])}
        # Both must give the same bytes, or the comparison means nothing.
        given = {name: subprocess.run(command, stdout=subprocess.PIPE, check=True).stdout
                 for name, command in tools.items()}
        if given["TEVIGRAB"] != given["tar"]:
            sys.exit("stdout: TEVIGRAB and tar gave other bytes")
    else:
        tools = {"TEVIGRAB": [tevigrab, "-C", out, f"{work}/{image}.d88"],
                 "tar": ["tar", "-xf", f"{work}/{image}.tar", "-C", out]}
        if condition == "fresh":
            tools["floor"] = [f"{work}/floor_writer", f"{work}/{image}.d88", out]
        # All must leave the same files, or the comparison means nothing.
        for name, command in tools.items():
            prepare()
            subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
            if not same_files(image):
                sys.exit(f"{condition}: {name} left other files than the {image}")
        prepare()
        peak = max(peak, peak_kib(tools["TEVIGRAB"]))

    names = list(tools)
    times = {name: [] for name in names}
    ratios = {name: [] for name in names if name != "TEVIGRAB"}
    for round in range(pairs + 3):  # the first three warm up
        order = names[round % len(names):] + names[:round % len(names)]
        got = {}
        for name in order:
            prepare()
            got[name] = timed(tools[name], log if name == "TEVIGRAB" else subprocess.DEVNULL)
        if round >= 3:
            for name in got:
                times[name].append(got[name])
            for name in ratios:
                ratios[name].append(got["TEVIGRAB"] / got[name])
    mean = {name: statistics.mean(values) * 1000 for name, values in times.items()}
    shown = ", ".join(f"{name} {mean[name]:6.2f} ms" for name in names)
    compared = "; ".join(
        f"ratio to {name} {statistics.median(ratios[name]):.2f} (of means "
        f"{mean['TEVIGRAB'] / mean[name]:.2f}"
        + (f", target at most {targets[name]})" if name in targets else ")")
        for name in ratios)
    print(f"{condition:8} {shown} (means); {compared}")
print(f"TEVIGRAB peak memory {peak / 1024:.1f} MiB (target at most 8 MiB)")
PY
