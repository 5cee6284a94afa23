#!/usr/bin/env python3
"""Checks what Windows reads from a shipped .exe: its version resource (as Explorer's file
properties show it), its application manifest, and that it carries no symbols.

Usage: check_windows_resources.py VERSION PROGRAM.exe...
Prints one line per program that passes; otherwise says what is wrong and exits with 1.
"""
import pathlib
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_VERSION = 16
RT_MANIFEST = 24
MANIFEST_ID = 1  # CREATEPROCESS_MANIFEST_RESOURCE_ID: the manifest a process starts with
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD

SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SETTINGS_2019 = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}"


class Fault(Exception):
    """Something a shipped program should hold and does not."""


class PeFile:
    """The headers and the resource tree of a PE file."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise Fault("not a PE file (no MZ header)")
        header = struct.unpack_from("<I", data, 0x3C)[0]
        if data[header:header + 4] != b"PE\0\0":
            raise Fault("not a PE file (no PE signature)")
        coff = header + 4
        (_, section_count, _, self.symbol_table, self.symbol_count, optional_size,
         _) = struct.unpack_from("<HHIIIHH", data, coff)
        optional = coff + 20
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        for index in range(section_count):
            entry = optional + optional_size + index * 40
            _, virtual_size, address, raw_size, raw_at = struct.unpack_from("<8sIIII", data, entry)
            self.sections.append((address, max(virtual_size, raw_size), raw_at))
        if self.resource_rva == 0:
            raise Fault("no resource section")
        self.resource_at = self.file_offset(self.resource_rva)

    def file_offset(self, rva):
        for address, size, raw_at in self.sections:
            if address <= rva < address + size:
                return raw_at + rva - address
        raise Fault(f"address {rva:#x} lies in no section")

    def resource(self, type_id, name_id):
        """The bytes of the resource type_id/name_id in its first language, or None."""
        names = self._entry(self.resource_at, type_id)
        languages = names is not None and self._entry(self.resource_at + names, name_id)
        if not languages:
            return None
        directory = self.resource_at + languages
        leaf = struct.unpack_from("<I", self.data, directory + 16 + 4)[0]
        rva, size = struct.unpack_from("<II", self.data, self.resource_at + leaf)
        at = self.file_offset(rva)
        return self.data[at:at + size]

    def _entry(self, directory, wanted_id):
        """The offset (in the resource section) of the subdirectory for wanted_id."""
        named, numbered = struct.unpack_from("<HH", self.data, directory + 12)
        for index in range(named, named + numbered):
            entry_id, offset = struct.unpack_from("<II", self.data, directory + 16 + 8 * index)
            if entry_id == wanted_id and offset & 0x80000000:
                return offset & 0x7FFFFFFF
        return None


def align4(offset):
    return (offset + 3) & ~3


def version_blocks(data, at=0):
    """One VS_VERSIONINFO node at data[at:]: (key, value bytes, is text, children, end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = align4(key_end + 2)
    value_size = value_length * 2 if is_text else value_length
    value = data[value_at:value_at + value_size]
    children = []
    child = align4(value_at + value_size)
    while child < end:
        node = version_blocks(data, child)
        children.append(node)
        child = align4(node[4])
    return key, value, is_text, children, end


def version_info(data):
    """The fixed file and product versions and the string table of a version resource."""
    key, fixed, _, children, _ = version_blocks(data)
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        raise Fault("the version resource has no fixed file information")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise Fault("the version resource's fixed file information has a wrong signature")

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    strings = {}
    for child_key, _, _, tables, _ in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, _, entries, _ in tables:
            for name, value, _, _, _ in entries:
                strings[name] = value.decode("utf-16-le").rstrip("\0")
    return dotted(file_ms, file_ls), dotted(product_ms, product_ls), strings


def check_version(pe, program, version):
    data = pe.resource(RT_VERSION, 1)
    if data is None:
        raise Fault("no version resource")
    file_version, product_version, strings = version_info(data)
    numeric = version + ".0"
    if file_version != numeric or product_version != numeric:
        raise Fault(f"version numbers {file_version} and {product_version}, not {numeric}")
    expected = {
        "FileVersion": version,
        "ProductVersion": version,
        "ProductName": "TeviTools",
        "OriginalFilename": program.name,
        "InternalName": program.stem,
    }
    for name, value in expected.items():
        if strings.get(name) != value:
            raise Fault(f"version string {name} is {strings.get(name)!r}, not {value!r}")
    if not strings.get("FileDescription"):
        raise Fault("no FileDescription in the version resource")
    return strings["FileDescription"]


def setting(settings, namespace, name):
    element = settings.find(namespace + name)
    return None if element is None else (element.text or "").strip()


def check_manifest(pe):
    data = pe.resource(RT_MANIFEST, MANIFEST_ID)
    if data is None:
        raise Fault(f"no manifest with id {MANIFEST_ID}")
    root = ElementTree.fromstring(data)
    levels = [element.get("level") for element in root.iter(ASM_V3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        raise Fault(f"requested execution levels {levels}, not asInvoker")
    systems = {element.get("Id") for element in root.iter(COMPATIBILITY + "supportedOS")}
    if systems != set(SUPPORTED_OS):
        raise Fault(f"supported systems {sorted(systems)}, not Windows 7 to 10/11")
    controls = [
        identity.get("version") for identity in root.iter(ASM_V1 + "assemblyIdentity")
        if identity.get("name") == "Microsoft.Windows.Common-Controls"
    ]
    if controls != ["6.0.0.0"]:
        raise Fault(f"Common Controls dependency {controls}, not version 6.0.0.0")
    settings = root.find(f"{ASM_V3}application/{ASM_V3}windowsSettings")
    if settings is None:
        raise Fault("no windowsSettings in the manifest")
    # Per-monitor (V2) DPI awareness, falling back to system-aware. Windows reads these
    # values without regard to case.
    wanted = [
        (SETTINGS_2005, "dpiAware", "true"),
        (SETTINGS_2016, "dpiAwareness", "permonitorv2, system"),
        (SETTINGS_2016, "longPathAware", "true"),
    ]
    for namespace, name, value in wanted:
        found = setting(settings, namespace, name)
        if found is None or found.lower() != value:
            raise Fault(f"{name} is {found!r}, not {value!r}")
    # Names from the disk are taken in the system's ANSI code page, never UTF-8.
    if setting(settings, SETTINGS_2019, "activeCodePage") is not None:
        raise Fault("the manifest sets an activeCodePage")


def check(program, version):
    pe = PeFile(program.read_bytes())
    if pe.symbol_table or pe.symbol_count:
        raise Fault("not stripped: it has a symbol table")
    description = check_version(pe, program, version)
    check_manifest(pe)
    return description


def main(arguments):
    if len(arguments) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    version, programs = arguments[0], [pathlib.Path(path) for path in arguments[1:]]
    failed = False
    for program in programs:
        try:
            description = check(program, version)
            print(f"{program.name}: {version} \"{description}\"; manifest: asInvoker, "
                  "Windows 7 to 10/11, Common Controls 6, PerMonitorV2 else system DPI, "
                  "long paths; stripped")
        except (Fault, OSError, struct.error, ElementTree.ParseError) as fault:
            print(f"{program}: {fault}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
