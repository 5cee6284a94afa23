#!/usr/bin/env python3
"""Writes the files of a full TEVI-DOS volume for the benchmarks: 317 files of 4,448 bytes,
the last 32 bytes longer, 1,410,048 bytes in all, into FILES; and the same files with every
byte complemented into CHANGED. Usage: bench/full_volume.py FILES CHANGED"""
import random
import sys

random.seed(317)
for i in range(317):
    size = 4448 + (32 if i == 316 else 0)
    data = random.randbytes(size)
    for folder, contents in ((sys.argv[1], data), (sys.argv[2], bytes(b ^ 0xFF for b in data))):
        with open(f"{folder}/F{i:03d}.BIN", "wb") as f:
            f.write(contents)
