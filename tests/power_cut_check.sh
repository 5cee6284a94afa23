#!/usr/bin/env bash
# Checks what a power cut after a TEVIGRAB run leaves, on ext4 with default options on a
# loop device: older copies of an image's files are written and synced; TEVIGRAB extracts
# a newer image over them; some seconds later the loop device's backing file is copied,
# which is what the disk would hold had the power gone then. The copy is mounted (its
# journal replayed) and every name checked: it must hold its old bytes, its new bytes, or
# nothing (a file system that allocates late may not have written new bytes yet), never
# another file's bytes. Temporary files left behind are counted. Then an image changed in
# place of itself (--append) on such a disk: after the cut it must be the old image or the
# new one exactly, and the new one after a run that ended well.
# Run by hand as root (it mounts file systems); not part of the test suite.
# Usage: tests/power_cut_check.sh [build folder, default build/default] [seconds ...]
#        (the delays before the cut, default 2 5 10 20 40)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
shift || true
delays=("$@")
((${#delays[@]})) || delays=(2 5 10 20 40)
tevigrab=$build/bin/TEVIGRAB
mktevi=$build/bin/mktevi
[[ $(id -u) == 0 ]] || { echo "power_cut_check: run as root: it mounts file systems" >&2; exit 2; }
for tool in "$tevigrab" "$mktevi" mkfs.ext4 python3; do
  command -v "$tool" >/dev/null || { echo "power_cut_check: missing $tool" >&2; exit 2; }
done

work=$(mktemp -d)
mounted=()
cleanup() {
  for point in "${mounted[@]}"; do umount "$point" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Two sets of the same names: the older copies and the image's files. Sizes differ between
# the sets, and every file's bytes are its own, so that any file's bytes can be told apart.
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
random.seed(2026)
names = {"AAA.TXT": (9000, 12000), "BIG.BIN": (600000, 400000), "CCC.BAS": (20000, 15000),
         "DDD.BIN": (300000, 250000)}
names.update({f"F{i:03d}.BIN": (4000 + 37 * i, 4448) for i in range(100)})
for set_name, which in (("old", 0), ("new", 1)):
    os.makedirs(f"{work}/{set_name}")
    for name, sizes in names.items():
        with open(f"{work}/{set_name}/{name}", "wb") as out:
            out.write(random.randbytes(sizes[which]))
PY
(cd "$work/new" && "$mktevi" "$work/new.d88" *)

# What stays unwritten how long decides what a cut finds; the usual setting is 30 s.
echo "this system writes dirty pages back after $(($(cat /proc/sys/vm/dirty_expire_centisecs) / 100)) s (vm.dirty_expire_centisecs)"
failures=0
for delay in "${delays[@]}"; do
  disk=$work/disk-$delay.img
  point=$work/mnt-$delay
  truncate -s 256M "$disk"
  mkfs.ext4 -q -F "$disk"
  mkdir "$point"
  mount -o loop "$disk" "$point"
  mounted+=("$point")
  mkdir "$point/out"
  cp "$work"/old/* "$point/out/"
  sync
  status=0
  "$tevigrab" -C "$point/out" "$work/new.d88" >/dev/null || status=$?
  sleep "$delay"
  # The power goes: what the device holds now is all there is.
  cp --sparse=always "$disk" "$disk.cut"
  umount "$point"
  mounted=("${mounted[@]/$point}")
  mount -o loop "$disk.cut" "$point"
  mounted+=("$point")
  result=$(python3 - "$work" "$point/out" <<'PY'
import os, sys
work, out = sys.argv[1], sys.argv[2]
def read(path):
    with open(path, "rb") as f:
        return f.read()
old = {n: read(f"{work}/old/{n}") for n in os.listdir(f"{work}/old")}
new = {n: read(f"{work}/new/{n}") for n in os.listdir(f"{work}/new")}
owners = {}
for set_files in (old, new):
    for n, b in set_files.items():
        owners.setdefault(b, n)
kinds = {"old": 0, "new": 0, "empty": 0}
wrong = []
temporary = 0
for n in sorted(os.listdir(out)):
    if n.startswith(".TEVIGRAB-"):
        temporary += 1
        continue
    if n == "lost+found":
        continue
    b = read(f"{out}/{n}")
    if b == new.get(n):
        kinds["new"] += 1
    elif b == old.get(n):
        kinds["old"] += 1
    elif not b:
        kinds["empty"] += 1
    else:
        wrong.append(f"{n} holds " + (f"the bytes of {owners[b]}" if b in owners else "other bytes"))
wrong += [f"{m} is gone" for m in sorted(set(new) - set(os.listdir(out)))]
shown = "; ".join(wrong[:4]) + (f"; and {len(wrong) - 4} more" if len(wrong) > 4 else "")
print(f"{kinds['new']} new, {kinds['old']} old, {kinds['empty']} empty, {temporary} temporary files; "
      + ("WRONG: " + shown if wrong else "every name holds its own bytes or none"))
PY
)
  echo "cut $delay s after the run (status $status): $result"
  [[ $result == *WRONG* ]] && failures=$((failures + 1))
  umount "$point"
  mounted=("${mounted[@]/$point}")
  rm -f "$disk" "$disk.cut"
done

# An image changed in place of itself: the old image is written and synced, TEVIGRAB adds a
# file to it, and some seconds later the power goes. The image must be the old one or the
# new one exactly, never empty or half; after a run that ended with status 0, which flushes
# the new image and its folder before it ends, the new one.
head -c 10240 /dev/urandom > "$work/added.bin"
cp "$work/new.d88" "$work/changed.d88"
"$tevigrab" -r "$work/changed.d88" "$work/added.bin" >/dev/null
for delay in "${delays[@]}"; do
  disk=$work/image-$delay.img
  point=$work/image-mnt-$delay
  truncate -s 64M "$disk"
  mkfs.ext4 -q -F "$disk"
  mkdir "$point"
  mount -o loop "$disk" "$point"
  mounted+=("$point")
  cp "$work/new.d88" "$point/disk.d88"
  sync
  status=0
  "$tevigrab" -r "$point/disk.d88" "$work/added.bin" >/dev/null || status=$?
  sleep "$delay"
  cp --sparse=always "$disk" "$disk.cut"
  umount "$point"
  mounted=("${mounted[@]/$point}")
  mount -o loop "$disk.cut" "$point"
  mounted+=("$point")
  left=$(find "$point" -name '.TEVIGRAB-*' | wc -l)
  if cmp -s "$point/disk.d88" "$work/changed.d88"; then
    result="the new image"
  elif cmp -s "$point/disk.d88" "$work/new.d88"; then
    result="the old image"
    ((status == 0)) && result="WRONG: the old image after a run that ended with status 0"
  else
    result="WRONG: neither the old image nor the new one"
  fi
  echo "image cut $delay s after the run (status $status): $result, $left temporary files"
  [[ $result == *WRONG* ]] && failures=$((failures + 1))
  umount "$point"
  mounted=("${mounted[@]/$point}")
  rm -f "$disk" "$disk.cut"
done
((failures == 0)) || { echo "power_cut_check: $failures cut(s) left a name holding bytes not its own" >&2; exit 1; }
