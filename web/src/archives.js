// The archives a reader's core reads (see archives/archive_reader_web.cpp): member
// by member, each member's header, then its data a part at a time. Zip archives are read
// from their central directory, as the Windows build reads them, their data unpacked with
// fflate; every other kind with libarchive built for the browser (libarchive-wasm), as the
// Linux build reads them. Which members are images, their names and every limit are the
// core's.
import { crc32 } from './crc32.js';
import { Inflate } from 'fflate';
import { kReadMagic } from './libarchive.js';

// What an archive's number is instead, as the core reads it.
const kUnreadable = -2;
const kTooLong = -3;
const kUnknownFormat = -4;
// What a read of a member's data gives instead of a part of it.
const kCrcMismatch = -1;
const kDamaged = -2;
const kOtherSize = -3;
const kLibarchiveFailed = -4;
// The kinds of member, in the core's order.
const kFile = 0;
const kFolder = 1;
const kSymbolicLink = 2;
const kHardLink = 3;
const kDevice = 4;

// Deflated data goes to fflate in parts this large, so that what one part unpacks to (at
// most some 1,032 times as much) stays well inside the largest member the core takes.
const kInflatePart = 16 * 1024;
// libarchive's data is taken in parts this large.
const kLibarchivePart = 1024 * 1024;

const kZipEnd = 0x06054b50;
const kZip64Locator = 0x07064b50;
const kZip64End = 0x06064b50;
const kZipCentral = 0x02014b50;
const kZipLocal = 0x04034b50;

// True when bytes begin as a zip archive does: with a member, or empty.
function isZip(bytes) {
  if (bytes.length < 4) return false;
  const start = new DataView(bytes.buffer, bytes.byteOffset, 4).getUint32(0, true);
  return start === kZipLocal || start === kZipEnd;
}

function view(bytes) {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

function le64(data, at) {
  return data.getUint32(at, true) + data.getUint32(at + 4, true) * 2 ** 32;
}

// Where the central directory of the zip archive in source begins and how many members it
// lists, from the record that ends the archive (zip64's where there is one), and the
// directory's bytes, which end where those records begin; null when there is none.
function zipDirectory(source) {
  const tailStart = Math.max(0, source.length - 22 - 0xffff);
  const tail = source.read(tailStart, source.length - tailStart);
  const data = view(tail);
  for (let at = tail.length - 22; at >= 0; --at) {
    if (data.getUint32(at, true) !== kZipEnd) continue;
    let left = data.getUint16(at + 10, true);
    let next = data.getUint32(at + 16, true);
    let end = tailStart + at;
    const locator = source.read(end - 20, 20);
    if (end >= 20 && locator.length === 20 && view(locator).getUint32(0, true) === kZip64Locator) {
      end = le64(view(locator), 8);
      const zip64 = source.read(end, 56);
      if (zip64.length < 56 || view(zip64).getUint32(0, true) !== kZip64End) return null;
      left = le64(view(zip64), 32);
      next = le64(view(zip64), 48);
    }
    if (next > end) return null;
    return { next, left, bytes: source.read(next, end - next) };
  }
  return null;
}

// The kind of a zip member: by its name's ending slash, or by the Unix mode of an archive
// made on Unix.
function zipKind(name, madeOn, mode) {
  const folder = name.length > 0 && name[name.length - 1] === 0x2f;
  const type = mode & 0o170000;
  if (madeOn !== 3 || type === 0) return folder ? kFolder : kFile;
  if (type === 0o120000) return kSymbolicLink;
  if (type === 0o040000) return kFolder;
  return type === 0o100000 ? (folder ? kFolder : kFile) : kDevice;
}

// The zip archive in source (see Archives); null when it is none.
function zipArchive(source) {
  const directory = zipDirectory(source);
  if (!directory) return null;
  const bytes = directory.bytes;
  const all = view(bytes);
  let next = 0; // in the directory's bytes
  let left = directory.left;
  let at = null; // the member at hand: where its data lies and what it must unpack to
  let data = null; // its data as it is read
  const archive = {
    member: null,
    failure: '',
    close() {},
    next() {
      data = null;
      if (left === 0) return 1;
      if (next + 46 > bytes.length || all.getUint32(next, true) !== kZipCentral) return 2;
      const nameLength = all.getUint16(next + 28, true);
      const extraLength = all.getUint16(next + 30, true);
      const end = next + 46 + nameLength + extraLength;
      if (end > bytes.length) return 2;
      const name = bytes.slice(next + 46, next + 46 + nameLength);
      at = {
        flags: all.getUint16(next + 8, true),
        method: all.getUint16(next + 10, true),
        crc: all.getUint32(next + 16, true),
        packed: all.getUint32(next + 20, true),
        size: all.getUint32(next + 24, true),
        local: all.getUint32(next + 42, true),
      };
      // Sizes and offsets too large for their fields are in the zip64 field, in this order.
      for (let extra = next + 46 + nameLength; extra + 4 <= end; extra += 4 + all.getUint16(extra + 2, true)) {
        if (all.getUint16(extra, true) !== 0x0001) continue;
        let field = extra + 4;
        const fieldEnd = Math.min(field + all.getUint16(extra + 2, true), end);
        for (const key of ['size', 'packed', 'local']) {
          if (at[key] !== 0xffffffff || field + 8 > fieldEnd) continue;
          at[key] = le64(all, field);
          field += 8;
        }
      }
      const kind = zipKind(name, all.getUint8(next + 5), all.getUint32(next + 38, true) >>> 16);
      archive.member = { name, kind, encrypted: (at.flags & 1) !== 0, size: at.size };
      next = end + all.getUint16(next + 32, true);
      left -= 1;
      return 0;
    },
    read(room) {
      if (!data) data = zipData(source, at);
      return data.read(room);
    },
  };
  return archive;
}

// The data of the zip member at (see zipArchive) in source, read a part at a time.
function zipData(source, at) {
  const local = source.read(at.local, 30);
  if (local.length < 30 || view(local).getUint32(0, true) !== kZipLocal) return failed(kDamaged);
  let from = at.local + 30 + view(local).getUint16(26, true) + view(local).getUint16(28, true);
  const end = from + at.packed;
  if (end > source.length || (at.method !== 0 && at.method !== 8)) return failed(kDamaged);
  let crc = 0;
  let size = 0;
  const waiting = []; // unpacked, not yet given
  let ended = at.method === 0;
  const inflater = at.method === 8 ? new Inflate((part, final) => {
    waiting.push(part);
    if (final) ended = true;
  }) : null;
  let input = new Uint8Array(0); // read, not yet unpacked
  // The next part unpacked, or null at the end of the data.
  const unpackMore = () => {
    if (!inflater) {
      if (from >= end) return null;
      const part = source.read(from, Math.min(end - from, kLibarchivePart));
      from += part.length;
      return part;
    }
    while (waiting.length === 0 && (input.length > 0 || from < end)) {
      if (input.length === 0) {
        input = source.read(from, Math.min(end - from, kLibarchivePart));
        from += input.length;
      }
      const part = input.subarray(0, kInflatePart);
      input = input.subarray(part.length);
      inflater.push(part, from >= end && input.length === 0);
    }
    return waiting.shift() || null;
  };
  let rest = null; // what the core had no room for yet
  return {
    read(room) {
      let part = rest;
      rest = null;
      try {
        if (!part) part = unpackMore();
      } catch {
        return kDamaged;
      }
      if (part === null) {
        if (!ended) return kDamaged;
        if (size !== at.size) return kOtherSize;
        return crc === at.crc ? 0 : kCrcMismatch;
      }
      if (part.length > room) {
        rest = part.subarray(room);
        part = part.subarray(0, room);
      }
      crc = crc32(part, crc);
      size += part.length;
      return part.length === 0 ? this.read(room) : part;
    },
  };
}

// Data that cannot be read, for the reason given.
function failed(reason) {
  return { read: () => reason };
}

// The kind of a libarchive entry from its file type and whether it links to another.
function libarchiveKind(type, hardLink) {
  if (hardLink) return kHardLink;
  switch (type) {
    case 0o100000:
      return kFile;
    case 0o040000:
      return kFolder;
    case 0o120000:
      return kSymbolicLink;
    default:
      return kDevice;
  }
}

// The kinds of archive the command has libarchive read (ARCHIVE_FORMAT_* with the variant
// masked off): tar, zip, lha, cab, rar, 7-Zip and rar 5. libarchive-wasm reads every kind it
// knows, cpio, ar, ISO 9660, xar and no bytes at all ("Empty file") among them, which the
// command takes for no archive.
const kFormatKind = 0xff0000;
const kCommandsKinds = new Set([0x30000, 0x50000, 0xb0000, 0xc0000, 0xd0000, 0xe0000, 0x100000]);
// Where an archive of libarchive's keeps its format once a header is read (archive_format,
// after its magic, state and vtable).
const kFormatWord = 3;

// False when reading, an archive of libarchive's whose first header was asked for, is of a
// kind the command does not read; true while its kind is not known (its first header
// damaged, or the format not found where another libarchive keeps it).
function ofCommandsKind(module, reading) {
  const words = module.HEAPU32.subarray(reading >> 2, (reading >> 2) + kFormatWord + 1);
  const kind = words[kFormatWord] & kFormatKind;
  return words[0] !== kReadMagic || kind === 0 || kCommandsKinds.has(kind);
}

// An archive read by libarchive (libarchive-wasm's module, as its wrapper gives it), a copy
// of source's bytes held in its memory; null when it is none libarchive reads. What
// source.read throws goes to the caller.
function libarchiveArchive(library, source) {
  const module = library.module;
  const held = module._malloc(Math.max(source.length, 1));
  if (held === 0) return null;
  // Copied a part at a time, so that no more than a part is held twice; a source that
  // ends early (a file cut short since) ends the archive there.
  let length = 0;
  try {
    for (let part = null; length < source.length && part?.length !== 0; length += part.length) {
      part = source.read(length, Math.min(kLibarchivePart, source.length - length));
      module.HEAPU8.set(part, held + length);
    }
  } catch (error) {
    module._free(held);
    throw error;
  }
  const reading = module._archive_read_new_memory(held, length, 0);
  if (reading === 0) {
    module._free(held);
    return null;
  }
  library.names.opened(reading);
  // The first header, the first member's, tells the kind, which the command's libarchive
  // knows as it opens an archive.
  let first = module._archive_read_next_entry(reading);
  let scratch = 0;
  // libarchive-wasm gives no entry at the end and on damage alike, and keeps no message for
  // damage: asked once more, an archive at its end says it is in the state 'eof', one
  // damaged stays as it was.
  const endedWhole = () => {
    module._archive_read_next_entry(reading);
    return (library.error_string(reading) || '').includes("state 'eof'");
  };
  const archive = {
    member: null,
    failure: '',
    close() {
      library.names.closing(reading);
      module._archive_read_free(reading);
      module._free(held);
      if (scratch !== 0) module._free(scratch);
    },
    next() {
      const entry = first ?? module._archive_read_next_entry(reading);
      first = null;
      if (entry === 0) return endedWhole() ? 1 : 2;
      const { names } = library;
      archive.member = {
        name: names.of(reading, entry, module._archive_entry_pathname_utf8) || new Uint8Array(0),
        kind: libarchiveKind(library.entry_filetype(entry), names.of(reading, entry, module._archive_entry_hardlink_utf8) !== null),
        encrypted: library.entry_is_encrypted(entry) !== 0,
        size: Math.max(library.entry_size(entry), 0),
      };
      return 0;
    },
    read(room) {
      if (scratch === 0) scratch = module._malloc(kLibarchivePart);
      if (scratch === 0) return kDamaged;
      const got = module._archive_read_data(reading, scratch, Math.min(room, kLibarchivePart));
      if (got < 0) {
        archive.failure = library.error_string(reading) || '';
        return kLibarchiveFailed;
      }
      return got === 0 ? 0 : module.HEAPU8.slice(scratch, scratch + got);
    },
  };
  // One of another kind is none, as the command's libarchive finds no format for it.
  if (!ofCommandsKind(module, reading)) {
    archive.close();
    return null;
  }
  return archive;
}

// An archive's bytes as the readers read them: length, and read(offset, count), the bytes
// from offset on, fewer at the end, each read a copy of its own.
function memorySource(bytesOf) {
  return { length: bytesOf().length, read: (offset, count) => bytesOf().slice(Math.max(offset, 0), offset + count) };
}

// A File read a part at a time as the archive is read, so that a zip archive is never held
// whole; a File gone since, or one the browser may not read, throws.
function fileSource(file) {
  const reader = new FileReaderSync();
  return {
    length: file.size,
    read: (offset, count) => new Uint8Array(reader.readAsArrayBuffer(file.slice(Math.max(offset, 0), offset + count))),
  };
}

// The archives a core reads, by number: those given to the page (given(path) is the File
// given under path, or why there is none) and those inside them. library is
// libarchive-wasm's, once it is loaded. A zip archive is read where it is; any other is
// held whole in libarchive's memory, up to largest bytes.
export function Archives(given, library, largest) {
  const open = new Map();
  let numbers = 0;
  const opened = (source) => {
    let archive;
    if (isZip(source.read(0, 4))) {
      archive = zipArchive(source);
    } else {
      if (source.length > largest) return kTooLong;
      archive = libarchiveArchive(library(), source);
    }
    if (!archive) return kUnknownFormat;
    open.set(numbers, archive);
    return numbers++;
  };
  return {
    openGiven(path) {
      const read = given(path);
      if (!read.file) return -1;
      try {
        return opened(fileSource(read.file));
      } catch (error) {
        return error.name === 'NotReadableError' ? kUnreadable : -1;
      }
    },
    // bytesOf() gives the bytes where they are now in the core's memory.
    openBytes(bytesOf) {
      return opened(memorySource(bytesOf));
    },
    close(number) {
      open.get(number).close();
      open.delete(number);
    },
    next: (number) => open.get(number).next(),
    member: (number) => open.get(number).member,
    read: (number, room) => open.get(number).read(room),
    failure: (number) => open.get(number).failure,
  };
}
