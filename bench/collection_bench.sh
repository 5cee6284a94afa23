#!/usr/bin/env bash
# Times TEVIGRAB on a collection beside what a user would do without it, and measures its
# peak memory:
#   each      TEVIGRAB -x over the images (317 files each) into a fresh folder, with its
#             default jobs, beside a shell loop that makes each image's folder and runs
#             tar -xf of the same files into it                       (target <= 0.25)
#             and beside xargs -P$(nproc) -n 1 running one TEVIGRAB per image into its
#             own folder                                              (target <= 1.0)
#   check     TEVIGRAB -t -x over the images, beside sha1sum of the images
#                                                                     (target <= 1.0)
#   catalogue TEVIGRAB --json -l of one full image, beside sha1sum over its 317 files
#             already extracted and in the page cache                 (target <= 0.7)
#   disks     TEVIGRAB --disks of an image of 64 disks, beside --disks of one of them
#                                                                     (target <= 1.2)
#   zip       TEVIGRAB -x of the images in one zip of deflated members, beside unzip into a
#             folder and TEVIGRAB -x of it, as users do without it    (target <= 0.7)
#   zip check TEVIGRAB -t -x of that zip, beside unzip -tq              (target <= 1.0)
#   7z check  TEVIGRAB -t -x of the images in one .7z, beside 7z t      (target <= 1.0)
# Before every timed run of either the same step makes the folder. The two run in pairs, in
# turn first; each ratio is the median of the pairs' ratios (at least 101 pairs for the two
# short conditions). Peak memory is measured with one job and with the default, of the
# images and of the zip, and with 32 jobs over images that each unpack past the 128 MiB one
# may take in memory                                  (target <= 512 MiB and 8 MiB a job).
# Usage: bench/collection_bench.sh [build folder, default build/default] [pairs, default 21]
#        [images, default 50]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
pairs=${2:-21}
count=${3:-50}
tevigrab=$build/bin/TEVIGRAB
mktevi=$build/bin/mktevi
for tool in "$tevigrab" "$mktevi" /usr/bin/time sha1sum xargs unzip 7z; do
  [[ -x $tool || -n $(command -v "$tool") ]] || { echo "missing $tool: build first, and install time" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The images of 317 files each filling the data area, each image's bytes its own; their
# files as tar archives; and an image of 64 disks, the first image's 64 times.
python3 - "$work" "$count" <<'PY'
import os, random, sys
work, count = sys.argv[1], int(sys.argv[2])
random.seed(50)
for image in range(count):
    folder = f"{work}/files{image:03d}"
    os.mkdir(folder)
    for i in range(317):
        with open(f"{folder}/F{i:03d}.BIN", "wb") as f:
            f.write(random.randbytes(4448 + (32 if i == 316 else 0)))
PY
for folder in "$work"/files*; do
  image=$(basename "$folder" | sed 's/files/disk/')
  (cd "$folder" && "$mktevi" "$work/$image.d88" F*.BIN && tar -cf "$work/$image.tar" F*.BIN)
done
python3 -c "import sys; d = open(sys.argv[1], 'rb').read(); open(sys.argv[2], 'wb').write(d * 64)" \
  "$work/disk000.d88" "$work/sixty-four.d88"
# The images as one zip of deflated members, and as one .7z.
python3 - "$work" <<'PY'
import glob, os, sys, zipfile
work = sys.argv[1]
with zipfile.ZipFile(f"{work}/set.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for image in sorted(glob.glob(f"{work}/disk*.d88")):
        z.write(image, os.path.basename(image))
PY
(cd "$work" && 7z a -t7z -bd -y set.7z disk*.d88 >/dev/null)

echo "output folder on $(df -T "$work" | awk 'NR == 2 { print $2 }'), $count images, $(nproc) cores, $pairs pairs per condition (at least 101 for catalogue and disks)"
python3 - "$work" "$tevigrab" "$pairs" <<'PY'
import glob, os, shutil, statistics, subprocess, sys, time

work, tevigrab, pairs = sys.argv[1], sys.argv[2], int(sys.argv[3])
kShortPairs = 101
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

def stem(image):
    return os.path.basename(image)[:-4]

loop = "; ".join(f'mkdir "{out}/{stem(i)}" && tar -xf "{i[:-4]}.tar" -C "{out}/{stem(i)}"'
                 for i in images)
# Each TEVIGRAB of xargs writes into its image's own folder, as -x does.
each_one = ["bash", "-c", f'printf "%s\\\\0" "$@" | xargs -0 -P{os.cpu_count()} -n 1 sh -c '
            f'\'"{tevigrab}" -C "{out}/$(basename "$0" .d88)" "$0"\'', "xargs"] + images
first = f"{work}/files000"
archive = f"{work}/set.zip"
unzipped = f"{work}/unzipped"

def empty_both():
    empty()
    shutil.rmtree(unzipped, ignore_errors=True)
    os.mkdir(unzipped)

# Unpacked into a folder named as the archive's, so that both leave the same tree.
unzip_then = ["bash", "-c", f'unzip -q "{archive}" -d "{unzipped}/set" && '
              f'"{tevigrab}" -x -C "{out}" "{unzipped}/set"']
conditions = (
    ("each", empty, [tevigrab, "-x", "-C", out] + images,
     {"tar loop": (["bash", "-c", loop], 0.25), "xargs": (each_one, 1.0)}),
    ("check", nothing, [tevigrab, "-t", "-x"] + images, {"sha1sum": (["sha1sum"] + images, 1.0)}),
    ("catalogue", nothing, [tevigrab, "--json", "-l", images[0]],
     {"sha1sum": (["sha1sum"] + sorted(glob.glob(f"{first}/*")), 0.7)}),
    ("disks", nothing, [tevigrab, "--disks", f"{work}/sixty-four.d88"],
     {"one disk": ([tevigrab, "--disks", images[0]], 1.2)}),
    ("zip", empty_both, [tevigrab, "-x", "-C", out, archive],
     {"unzip, then TEVIGRAB": (unzip_then, 0.7)}),
    ("zip check", nothing, [tevigrab, "-t", "-x", archive],
     {"unzip -tq": (["unzip", "-tq", archive], 1.0)}),
    ("7z check", nothing, [tevigrab, "-t", "-x", f"{work}/set.7z"],
     {"7z t": (["7z", "t", f"{work}/set.7z"], 1.0)}),
)
# The same files either way, or the comparison means nothing.
def made():
    return sorted(os.path.relpath(p, out) for p in glob.glob(f"{out}/*/*"))
for command in [conditions[0][2]] + [other for other, _ in conditions[0][3].values()]:
    empty()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    if command is conditions[0][2]:
        expected = made()
    elif made() != expected:
        sys.exit("each: TEVIGRAB and the tools beside it left other files")
# So too from the zip.
for command in (conditions[4][2], unzip_then):
    empty_both()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    files = sorted(os.path.relpath(p, out) for p in glob.glob(f"{out}/set/*/*"))
    if len(files) != 317 * len(images) or (command is unzip_then and files != from_zip):
        sys.exit("zip: TEVIGRAB and unzip left other files")
    from_zip = files

for name, prepare, ours, others in conditions:
    # A run of a few milliseconds varies by as much as the difference measured: those get
    # more pairs, which cost little.
    rounds = pairs if name in ("each", "check") else max(pairs, kShortPairs)
    for other, (theirs, target) in others.items():
        times = {"TEVIGRAB": [], "other": []}
        ratios = []
        for pair in range(rounds + 2):  # the first two warm up
            got = {}
            for label, command in (("TEVIGRAB", ours), ("other", theirs))[:: 1 if pair % 2 == 0 else -1]:
                prepare()
                got[label] = timed(command)
            if pair >= 2:
                for label in got:
                    times[label].append(got[label])
                ratios.append(got["TEVIGRAB"] / got["other"])
        mean = {label: statistics.mean(values) * 1000 for label, values in times.items()}
        print(f"{name:9} TEVIGRAB {mean['TEVIGRAB']:8.2f} ms, {other} {mean['other']:8.2f} ms (means); "
              f"ratio {statistics.median(ratios):.2f} (of means {mean['TEVIGRAB'] / mean['other']:.2f}; "
              f"target at most {target})")
empty()
one = peak_kib([tevigrab, "-x", "--jobs", "1", "-C", out] + images)
empty()
jobs = min(os.cpu_count(), len(images))
default = peak_kib([tevigrab, "-x", "-C", out] + images)
print(f"TEVIGRAB peak memory {one / 1024:.1f} MiB with one job (target at most 8 MiB), "
      f"{default / 1024:.1f} MiB with {jobs} ({default / 1024 / jobs:.1f} MiB a job; target at "
      f"most 8 MiB a job)")
# From the zip each job holds the image it reads, besides.
image_mib = os.path.getsize(images[0]) / 1024 / 1024
empty()
one = peak_kib([tevigrab, "-x", "--jobs", "1", "-C", out, archive])
empty()
default = peak_kib([tevigrab, "-x", "-C", out, archive])
print(f"TEVIGRAB peak memory from the zip {one / 1024:.1f} MiB with one job, {default / 1024:.1f} "
      f"MiB with {jobs} ({default / 1024 / jobs:.1f} MiB a job; target at most "
      f"{8 + image_mib:.1f} MiB a job, 8 MiB and the image read)")
# Images held in memory share the run's 512 MiB, however many jobs read them: 32 jobs over
# 32 images that each unpack one byte past the 128 MiB an image may take.
import gzip
bombs = f"{work}/bombs"
os.mkdir(bombs)
packed = gzip.compress(bytes(128 * 1024 * 1024 + 1), 1)
for bomb in range(32):
    with open(f"{bombs}/bomb{bomb:02d}.d88.gz", "wb") as f:
        f.write(packed)
measured = subprocess.run(["/usr/bin/time", "-f", "%M", tevigrab, "-t", "-x", "--jobs", "32", bombs],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
held = int(measured.stderr.split()[-1])
print(f"TEVIGRAB peak memory {held / 1024:.1f} MiB with 32 jobs over 32 images that unpack past "
      f"the limit (target at most 512 MiB and 8 MiB a job)")
PY
