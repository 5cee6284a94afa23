// The page's .zip in parts: each volume's files made into a part of their own, in whichever
// reader walked the image, and the parts joined in the images' order into one .zip. Stored,
// not compressed: disk files are small, and most of them would hardly shrink. A stored
// entry whose CRC-32 is summed already is a header and its bytes, written here into one
// buffer for the part's entries and one for its directory: fflate's Zip made buffers for
// each entry, and a buffer made costs readers at once a wait for each other, so that it
// took some 18 ms of a reader's time for the 317 files of a full image, where this takes
// some 3.
import { crc32 } from './crc32.js';

const kEndSize = 22; // the end of the central directory record, without a comment
const kNoRoom = 0xffffffff; // a 32-bit field whose value is in a zip64 field instead
const kLocalHeader = 30; // an entry's header, before its name and extra fields
const kDirectoryRecord = 46; // a central directory record, before its name and extra fields
const kUnicodePath = 0x7075;
const kUtf8Name = 0x0800; // the flag of a name in UTF-8
// Made on a Unix system, as TEVIGRAB -x names them there: unzip takes the UTF-8 names as
// they are, and gives the files and folders the usual permissions. Version 2.0 reads it.
const kMadeBy = (3 << 8) | 20;
const kNeeded = 20;
const kFolderAttributes = ((0o40755 << 16) | 0x10) >>> 0;
const kFileAttributes = (0o100644 << 16) >>> 0;

const encoder = new TextEncoder();
// What zipEntryName changes: a backslash or a colon, a part . or .., an empty part.
const kUnsafeName = /[\\:]|(^|\/)\.{0,2}(\/|$)/;
const kBeyondAscii = /[^\x00-\x7f]/;

// Writes the name of entry into bytes at at.
function putName(bytes, at, entry) {
  if (entry.encoded) {
    bytes.set(entry.encoded, at);
    return;
  }
  for (let i = 0; i < entry.length; ++i) bytes[at + i] = entry.safe.charCodeAt(i);
}

// A name as an entry of a .zip may hold it, whichever system unpacks it: each part of the
// path without the backslash and colon that Windows takes for a separator or a drive, and
// a part that is . or .. alone, as the command writes those, as _ or __.
export function zipEntryName(name) {
  if (!kUnsafeName.test(name)) return name;
  const folder = name.endsWith('/');
  const parts = name.split('/').filter((part) => part !== '');
  const safe = parts.map((part) => (part === '.' ? '_' : part === '..' ? '__' : part.replace(/[\\:]/g, '_')));
  return safe.join('/') + (folder ? '/' : '');
}

// The Unicode path extra field (0x7075) of a name beyond ASCII, its UTF-8 bytes given, with
// the field's header. Older extractors, Windows Explorer's among them, take its UTF-8 where
// they ignore the UTF-8 flag.
function unicodePathField(bytes) {
  const field = new Uint8Array(4 + 5 + bytes.length);
  const fields = new DataView(field.buffer);
  fields.setUint16(0, kUnicodePath, true);
  fields.setUint16(2, 5 + bytes.length, true);
  field[4] = 1; // the field's version
  fields.setUint32(5, crc32(bytes), true);
  field.set(bytes, 9);
  return field;
}

// The date a .zip can hold nearest to time (ms since 1970), as the DOS date and time of its
// entries: they run from 1980 to 2107, two seconds at a time.
function zipDate(time) {
  const date = new Date(Number.isFinite(time) ? time : Date.now());
  const earliest = new Date(1980, 0, 1);
  const latest = new Date(2107, 11, 31, 23, 59, 58);
  const kept = date < earliest ? earliest : date > latest ? latest : date;
  return {
    time: (kept.getHours() << 11) | (kept.getMinutes() << 5) | (kept.getSeconds() >> 1),
    day: ((kept.getFullYear() - 1980) << 9) | ((kept.getMonth() + 1) << 5) | kept.getDate(),
  };
}

// The fields an entry's header and its directory record share, from at in fields: the
// version needed, the flags, the method (stored), the date, the CRC-32 and the two sizes.
function commonFields(fields, at, entry, date) {
  fields.setUint16(at, kNeeded, true);
  fields.setUint16(at + 2, entry.utf8 ? kUtf8Name : 0, true);
  fields.setUint16(at + 4, 0, true);
  fields.setUint16(at + 6, date.time, true);
  fields.setUint16(at + 8, date.day, true);
  fields.setUint32(at + 10, entry.crc, true);
  fields.setUint32(at + 14, entry.bytes.length, true);
  fields.setUint32(at + 18, entry.bytes.length, true);
  fields.setUint16(at + 22, entry.length, true);
  fields.setUint16(at + 24, entry.extra ? entry.extra.length : 0, true);
}

// A part of a .zip, made as if it began a .zip of its own: fill(put) puts each entry with
// put(name, bytes, crc), a folder when its name ends in '/', each made safe (zipEntryName)
// and dated time (ms since 1970). Returns the part: entries, its entries' headers and bytes,
// size bytes, and directory, the central directory records of its count entries. A part
// is one volume's files, far too few and too small for zip64's fields.
export function zipPart(fill, time) {
  const date = zipDate(time);
  const entries = [];
  let size = 0;
  let directorySize = 0;
  fill((name, bytes, crc) => {
    const safe = zipEntryName(name);
    // An ASCII name is its own bytes: no buffer is made for it, as a buffer made costs
    // readers at once a wait for each other.
    const utf8 = kBeyondAscii.test(safe);
    const encoded = utf8 ? encoder.encode(safe) : null;
    const extra = utf8 ? unicodePathField(encoded) : null;
    const entry = { safe, encoded, length: utf8 ? encoded.length : safe.length, utf8, extra, bytes, crc, folder: name.endsWith('/') };
    entries.push(entry);
    const named = entry.length + (extra ? extra.length : 0);
    size += kLocalHeader + named + bytes.length;
    directorySize += kDirectoryRecord + named;
  });
  const part = new Uint8Array(size);
  const directory = new Uint8Array(directorySize);
  const partFields = new DataView(part.buffer);
  const directoryFields = new DataView(directory.buffer);
  let at = 0;
  let record = 0;
  for (const entry of entries) {
    partFields.setUint32(at, 0x04034b50, true);
    commonFields(partFields, at + 4, entry, date);
    putName(part, at + kLocalHeader, entry);
    if (entry.extra) part.set(entry.extra, at + kLocalHeader + entry.length);
    const named = entry.length + (entry.extra ? entry.extra.length : 0);
    part.set(entry.bytes, at + kLocalHeader + named);

    directoryFields.setUint32(record, 0x02014b50, true);
    directoryFields.setUint16(record + 4, kMadeBy, true);
    commonFields(directoryFields, record + 6, entry, date);
    // The comment's length, its disk and the internal attributes stay 0.
    directoryFields.setUint32(record + 38, entry.folder ? kFolderAttributes : kFileAttributes, true);
    directoryFields.setUint32(record + 42, at, true);
    putName(directory, record + kDirectoryRecord, entry);
    if (entry.extra) directory.set(entry.extra, record + kDirectoryRecord + entry.length);

    at += kLocalHeader + named + entry.bytes.length;
    record += kDirectoryRecord + named;
  }
  return { entries: part, size, directory, count: entries.length };
}

// The directory record at in directory, with its entry's header at offset, which needs
// zip64's field: the record with a zip64 extra field of that offset alone.
function withZip64Offset(directory, at, length, offset) {
  const nameEnd = at + 46 + new DataView(directory.buffer, directory.byteOffset).getUint16(at + 28, true);
  const record = new Uint8Array(length + 12);
  record.set(directory.subarray(at, nameEnd), 0);
  const fields = new DataView(record.buffer);
  fields.setUint16(6, 45, true); // the version needed to read zip64
  fields.setUint16(30, fields.getUint16(30, true) + 12, true);
  fields.setUint32(42, kNoRoom, true);
  const extra = nameEnd - at;
  fields.setUint16(extra, 0x0001, true);
  fields.setUint16(extra + 2, 8, true);
  fields.setBigUint64(extra + 4, BigInt(offset), true);
  record.set(directory.subarray(nameEnd, at + length), extra + 12);
  return record;
}

// The records of directory, each entry's header offset moved by by.
function moved(directory, by) {
  const copy = directory.slice();
  const fields = new DataView(copy.buffer);
  const records = [];
  let from = 0;
  for (let at = 0; at < copy.length; ) {
    const length = 46 + fields.getUint16(at + 28, true) + fields.getUint16(at + 30, true) + fields.getUint16(at + 32, true);
    const offset = fields.getUint32(at + 42, true) + by;
    if (offset < kNoRoom) {
      fields.setUint32(at + 42, offset, true);
    } else {
      records.push(copy.subarray(from, at), withZip64Offset(copy, at, length, offset));
      from = at + length;
    }
    at += length;
  }
  records.push(copy.subarray(from));
  return records;
}

// The end records of a central directory of count entries, size bytes at offset: zip64's
// too where a count or a place outgrows the plain record's fields.
function endRecords(count, size, offset) {
  const zip64 = count > 0xffff || size >= kNoRoom || offset >= kNoRoom;
  const end = new Uint8Array((zip64 ? 56 + 20 : 0) + kEndSize);
  const fields = new DataView(end.buffer);
  let at = 0;
  if (zip64) {
    fields.setUint32(0, 0x06064b50, true);
    fields.setBigUint64(4, 44n, true); // the size of the rest of this record
    fields.setUint16(12, 45, true);
    fields.setUint16(14, 45, true);
    fields.setBigUint64(24, BigInt(count), true);
    fields.setBigUint64(32, BigInt(count), true);
    fields.setBigUint64(40, BigInt(size), true);
    fields.setBigUint64(48, BigInt(offset), true);
    fields.setUint32(56, 0x07064b50, true);
    fields.setBigUint64(64, BigInt(offset + size), true);
    fields.setUint32(72, 1, true); // disks
    at = 76;
  }
  fields.setUint32(at, 0x06054b50, true);
  fields.setUint16(at + 8, Math.min(count, 0xffff), true);
  fields.setUint16(at + 10, Math.min(count, 0xffff), true);
  fields.setUint32(at + 12, Math.min(size, kNoRoom), true);
  fields.setUint32(at + 16, Math.min(offset, kNoRoom), true);
  return end;
}

// How many bytes of parts' entries are held before they go into a Blob of their own. A Blob
// made of each part in its reader took the readers some 20 ms of the 30 they spent on each
// image (measured with 15 readers: the browser copies each one's bytes into its store, and
// readers at once wait on each other there); one Blob of many parts, made here, is one copy,
// and the browser may keep it on disk.
const kHeldEntries = 32 * 1024 * 1024;

// One .zip of parts, joined in the order they are added.
export class ZipJoin {
  constructor() {
    this.entries = []; // Blobs of the parts' entries, in order
    this.held = []; // the parts' entries not yet in one
    this.heldSize = 0;
    this.directory = [];
    this.offset = 0;
    this.directorySize = 0;
    this.count = 0;
  }

  // Adds a part that zipPart made, after those added before it.
  add(part) {
    this.held.push(part.entries);
    this.heldSize += part.size;
    if (this.heldSize >= kHeldEntries) this.#keep();
    for (const records of moved(part.directory, this.offset)) {
      this.directory.push(records);
      this.directorySize += records.length;
    }
    this.offset += part.size;
    this.count += part.count;
  }

  // Puts the entries held into a Blob, and lets them go.
  #keep() {
    this.entries.push(new Blob(this.held));
    this.held = [];
    this.heldSize = 0;
  }

  // The .zip of every part added.
  blob() {
    this.#keep();
    const end = endRecords(this.count, this.directorySize, this.offset);
    return new Blob([...this.entries, ...this.directory, end], { type: 'application/zip' });
  }
}
