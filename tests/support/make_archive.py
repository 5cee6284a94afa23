#!/usr/bin/env python3
"""Makes an archive for the tests: make_archive.py KIND ARCHIVE NAME=FILE...

Each member NAME (UTF-8) holds the bytes of FILE. KIND is how the archive is made:
  zip, zip-stored, zip64, zip-descriptor  deflated, stored, with zip64 records, with a data
                                          descriptor after each member's data
  zip-cp932                                names in code page 932 without the UTF-8 flag
  zip-bad-crc, zip-encrypted, zip-past-size, zip-symlink
                                          the first member's data changed after its CRC was
                                          taken; marked encrypted; declaring 1000 bytes less
                                          than it unpacks to; a symbolic link to FILE's text
  7z, lzh, tar, tar.gz                     by 7z, lha and Python's tarfile
  lzh-cp932, tar-cp932                     names in code page 932, as Japanese archivers
                                          wrote them
  tar-hardlink, tar-device                 the first member a hard link to the second, or
                                          a character device
"""
import io
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile


class RawName(zipfile.ZipInfo):
    """A member whose name is written as the bytes given, without the UTF-8 flag."""

    def _encodeFilenameFlags(self):
        return self.raw_name, self.flag_bits


class Untellable:
    """A stream that cannot tell or seek, so that zipfile writes data descriptors."""

    def __init__(self, stream):
        self.stream = stream

    def write(self, data):
        return self.stream.write(data)

    def flush(self):
        pass


def patch_first_member(data, patch):
    """Applies patch(header, field offsets) to the first member's local and central headers."""
    data = bytearray(data)
    local = data.find(b"PK\x03\x04")
    central = data.find(b"PK\x01\x02")
    # flags, CRC-32, compressed size, uncompressed size
    patch(data, local, (6, 14, 18, 22))
    patch(data, central, (8, 16, 20, 24))
    return bytes(data)


def write_zip(kind, archive, members):
    compression = zipfile.ZIP_STORED if kind in ("zip-stored", "zip-bad-crc") else zipfile.ZIP_DEFLATED
    target = io.BytesIO()
    stream = Untellable(target) if kind == "zip-descriptor" else target
    with zipfile.ZipFile(stream, "w", compression) as z:
        for index, (name, data) in enumerate(members):
            if kind == "zip-cp932":
                info = RawName(name)
                info.raw_name = name.encode("cp932")
            else:
                info = zipfile.ZipInfo(name)
            info.compress_type = compression
            if kind == "zip-symlink" and index == 0:
                info.create_system = 3
                info.external_attr = 0o120777 << 16
            with z.open(info, "w", force_zip64=(kind == "zip64")) as member:
                member.write(data)
    data = target.getvalue()
    if kind == "zip-bad-crc":
        local = data.find(b"PK\x03\x04")
        name_length, extra_length = struct.unpack_from("<HH", data, local + 26)
        size = struct.unpack_from("<I", data, local + 18)[0]
        at = local + 30 + name_length + extra_length + size - 1
        data = data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:]
    elif kind == "zip-encrypted":
        def encrypted(d, at, fields):
            struct.pack_into("<H", d, at + fields[0], struct.unpack_from("<H", d, at + fields[0])[0] | 1)
        data = patch_first_member(data, encrypted)
    elif kind == "zip-past-size":
        def smaller(d, at, fields):
            size = struct.unpack_from("<I", d, at + fields[3])[0]
            struct.pack_into("<I", d, at + fields[3], size - 1000)
        data = patch_first_member(data, smaller)
    with open(archive, "wb") as out:
        out.write(data)


def write_with_tool(kind, archive, members):
    folder = tempfile.mkdtemp()
    try:
        for name, data in members:
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(data)
        names = [name for name, _ in members]
        archive = os.path.abspath(archive)
        environment = dict(os.environ)
        if kind == "7z":
            command = ["7z", "a", "-t7z", "-bd", "-y", archive] + names
        elif kind == "lzh-cp932":
            # lha (jlha-utils) writes names in code page 932 with y, from a UTF-8 locale.
            command = ["lha", "ay", archive] + names
            environment["LC_ALL"] = "C.UTF-8"
        else:
            command = ["lha", "a", archive] + names
        subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL, env=environment)
    finally:
        shutil.rmtree(folder)


def write_tar(kind, archive, members):
    with tarfile.open(archive, "w:gz" if kind == "tar.gz" else "w", format=tarfile.GNU_FORMAT) as t:
        for index, (name, data) in enumerate(members):
            if kind == "tar-cp932":
                name = name.encode("cp932").decode("utf-8", "surrogateescape")
            info = tarfile.TarInfo(name)
            if index == 0 and kind == "tar-hardlink":
                info.type = tarfile.LNKTYPE
                info.linkname = members[1][0]
                t.addfile(info)
            elif index == 0 and kind == "tar-device":
                info.type = tarfile.CHRTYPE
                info.devmajor, info.devminor = 1, 3
                t.addfile(info)
            else:
                info.size = len(data)
                t.addfile(info, io.BytesIO(data))


def main():
    kind, archive = sys.argv[1], sys.argv[2]
    members = []
    for argument in sys.argv[3:]:
        name, _, file = argument.partition("=")
        with open(file, "rb") as source:
            members.append((name, source.read()))
    if kind.startswith("zip"):
        write_zip(kind, archive, members)
    elif kind in ("7z", "lzh", "lzh-cp932"):
        write_with_tool(kind, archive, members)
    else:
        write_tar(kind, archive, members)


main()
