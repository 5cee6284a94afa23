#!/usr/bin/env bash
# What the output folder costs under wine: times TEVIGRAB.exe beside another build of it (the
# one before a change), a full extraction (317 files filling the whole data area) in the
# conditions of tevigrab_bench.sh:
#   fresh    into an empty folder
#   same     the same image again, over the files of a previous run
#   changed  an image whose every file differs (same sizes), over the files of a previous run
# and counts, per file, the path lookups (stat calls) and folder scans (getdents64 calls
# that return entries) that the program and the wine server make, from strace, less those
# of a run that extracts nothing. Before every timed run the same step makes the folder; the
# two builds run in rounds, each in another order, and each ratio is the median of the
# rounds' ratios. The listing goes to NUL, or with "file" as the fourth argument into a
# file, with "pipe" through a pipe.
# Usage: bench/windows_folder_bench.sh OLD.exe [NEW.exe, default build/windows/bin/TEVIGRAB.exe]
#        [rounds, default 11] [listing: null, file or pipe, default null]
# Needs wine, strace and python3; the wine prefix is WINEPREFIX, by default build/wineprefix,
# where no other wine program may run meanwhile: its wine server is ended and started anew.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
old=$(realpath "${1:?usage: bench/windows_folder_bench.sh OLD.exe [NEW.exe] [rounds] [listing]}")
new=$(realpath "${2:-$root/build/windows/bin/TEVIGRAB.exe}")
rounds=${3:-11}
listing=${4:-null}
mktevi=$root/build/default/bin/mktevi
for tool in "$old" "$new" "$mktevi"; do
  [[ -f $tool ]] || { echo "missing $tool: build first (the default and the windows presets)" >&2; exit 2; }
done
for tool in wine strace python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix} WINEDEBUG=-all

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/changed"
python3 "$root/bench/full_volume.py" "$work/files" "$work/changed"
for set in files changed; do
  (cd "$work/$set" && "$mktevi" "$work/$set.d88" F*.BIN >/dev/null)
done

echo "output folder on $(df -T "$work" | awk 'NR == 2 { print $2 }'), $rounds rounds per condition, listing to $listing, $(wine --version)"
python3 - "$work" "$old" "$new" "$rounds" "$listing" <<'PY'
import os, re, shutil, statistics, subprocess, sys, time

work, old, new, rounds, listing = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
out = f"{work}/out"
builds = {"old": old, "new": new}

def windows(path):
    return "Z:" + path.replace("/", "\\")

def empty():
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)

def previous():
    empty()
    for name in os.listdir(f"{work}/files"):
        shutil.copyfile(f"{work}/files/{name}", f"{out}/{name}")

def run(exe, image):
    arguments = ["wine", exe, "-C", windows(out), windows(f"{work}/{image}.d88")]
    if listing == "pipe":
        # Read by cat, as a pager would read it.
        piped = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        subprocess.run(["cat"], stdin=piped.stdout, stdout=subprocess.DEVNULL, check=False)
        piped.wait()
        return
    with open(f"{work}/listing.txt" if listing == "file" else os.devnull, "w") as stdout:
        subprocess.run(arguments, stdout=stdout, stderr=subprocess.DEVNULL, check=False)

def same_files(expected):
    names = sorted(os.listdir(out))
    if names != sorted(os.listdir(f"{work}/{expected}")):
        return False
    return all(open(f"{out}/{n}", "rb").read() == open(f"{work}/{expected}/{n}", "rb").read() for n in names)

def traced(arguments):
    # The wine server is started afresh by the run, so that strace follows it too: one that
    # still runs in the prefix is ended first.
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL, check=False)
    subprocess.run(["wineserver", "-w"], check=False)
    log = f"{work}/strace.log"
    subprocess.run(["strace", "-f", "-qq", "-o", log, "-e", "trace=%%stat,getdents64"] + arguments,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    subprocess.run(["wineserver", "-w"], check=False)
    stats = scans = 0
    with open(log) as lines:
        for line in lines:
            if "getdents64(" in line:
                scans += not re.search(r"= 0$", line.strip())
            elif "stat" in line:
                stats += 1
    return stats, scans

conditions = (("fresh", empty, "files"), ("same", previous, "files"), ("changed", previous, "changed"))
for condition, prepare, image in conditions:
    for name, exe in builds.items():
        prepare()
        run(exe, image)
        if not same_files(image):
            sys.exit(f"{condition}: {name} left other files than the {image}")

# Counted first, each run with a wine server of its own; less a run that extracts nothing:
# the start and end of wine and of the program.
idle = {name: traced(["wine", exe, "-l", windows(f"{work}/files.d88")]) for name, exe in builds.items()}
counts = {}
for condition, prepare, image in conditions:
    for name, exe in builds.items():
        prepare()
        stats, scans = traced(["wine", exe, "-C", windows(out), windows(f"{work}/{image}.d88")])
        counts[condition, name] = ((stats - idle[name][0]) / 317, (scans - idle[name][1]) / 317)

# Timed with one wine server for all, as a user's runs meet one.
subprocess.run(["wineserver", "-p", "60"], check=False)
for condition, prepare, image in conditions:
    times = {name: [] for name in builds}
    ratios = []
    for round in range(rounds + 2):  # the first two warm up
        order = list(builds) if round % 2 == 0 else list(reversed(builds))
        got = {}
        for name in order:
            prepare()
            start = time.perf_counter()
            run(builds[name], image)
            got[name] = time.perf_counter() - start
        if round >= 2:
            for name in got:
                times[name].append(got[name])
            ratios.append(got["new"] / got["old"])
    mean = {name: statistics.mean(values) * 1000 for name, values in times.items()}
    old_count, new_count = counts[condition, "old"], counts[condition, "new"]
    print(f"{condition:8} old {mean['old']:7.1f} ms, new {mean['new']:7.1f} ms (means); "
          f"ratio new to old {statistics.median(ratios):.2f}; per file: stat calls "
          f"old {old_count[0]:.0f}, new {new_count[0]:.0f}; folder scans "
          f"old {old_count[1]:.1f}, new {new_count[1]:.1f}")
PY
