// The page's .zip in parts: each volume's files made into a part of their own by fflate, in
// whichever reader walked the image, and the parts joined in the images' order into one
// .zip. Stored, not compressed: disk files are small, and most of them would hardly shrink.
import CRC32 from 'crc-32';
import { Zip, ZipPassThrough } from 'fflate';

const kEndSize = 22; // the end of the central directory record, without a comment
const kNoRoom = 0xffffffff; // a 32-bit field whose value is in a zip64 field instead

// A stored file whose CRC-32 is summed already: its bytes go through as they are.
class SummedEntry extends ZipPassThrough {
  constructor(name, crc) {
    super(name);
    this.summed = crc;
  }

  push(chunk, final) {
    this.size += chunk.length;
    if (final) this.crc = this.summed;
    this.process(chunk, final);
  }
}

const encoder = new TextEncoder();

// A name as an entry of a .zip may hold it, whichever system unpacks it: each part of the
// path without the backslash and colon that Windows takes for a separator or a drive, and
// a part that is . or .. alone, as the command writes those, as _ or __.
export function zipEntryName(name) {
  const folder = name.endsWith('/');
  const parts = name.split('/').filter((part) => part !== '');
  const safe = parts.map((part) => (part === '.' ? '_' : part === '..' ? '__' : part.replace(/[\\:]/g, '_')));
  return safe.join('/') + (folder ? '/' : '');
}

// The Unicode path extra field (0x7075) of a name that is not ASCII alone: older extractors,
// Windows Explorer's among them, take its UTF-8 where they ignore the UTF-8 flag.
function unicodePathField(name) {
  if (!/[^\x00-\x7f]/.test(name)) return undefined;
  const bytes = encoder.encode(name);
  const field = new Uint8Array(5 + bytes.length);
  field[0] = 1; // the field's version
  new DataView(field.buffer).setUint32(1, CRC32.buf(bytes) >>> 0, true);
  field.set(bytes, 5);
  return { 0x7075: field };
}

// The date a .zip can hold nearest to time (ms since 1970): its entries' dates run from
// 1980 to 2107, and fflate's to 2099.
function zipDate(time) {
  const date = new Date(Number.isFinite(time) ? time : Date.now());
  const earliest = new Date(1980, 0, 1);
  const latest = new Date(2099, 11, 31, 23, 59, 58);
  return date < earliest ? earliest : date > latest ? latest : date;
}

// A part of a .zip, made as if it began a .zip of its own: fill(put) puts each entry with
// put(name, bytes, crc), a folder when its name ends in '/', each made safe (zipEntryName)
// and dated time (ms since 1970). Returns the part: entries, its entries' headers and bytes,
// size bytes, and directory, the central directory records of its count
// entries.
export function zipPart(fill, time) {
  const mtime = zipDate(time);
  const chunks = [];
  let end = null;
  const zip = new Zip((error, chunk, final) => {
    if (error) throw error;
    if (final) end = chunk;
    else chunks.push(chunk);
  });
  fill((name, bytes, crc) => {
    const safe = zipEntryName(name);
    const entry = new SummedEntry(safe, crc);
    entry.mtime = mtime;
    entry.extra = unicodePathField(safe);
    // Made on a Unix system, as TEVIGRAB -x names them there: unzip takes the UTF-8 names
    // as they are, and gives the files and folders the usual permissions.
    entry.os = 3;
    entry.attrs = name.endsWith('/') ? (0o40755 << 16) | 0x10 : 0o100644 << 16;
    zip.add(entry);
    entry.push(bytes, true);
  });
  zip.end();
  // One Blob part, not several for each entry: a Blob of many parts is slow to make.
  const size = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
  const entries = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    entries.set(chunk, at);
    at += chunk.length;
  }
  // A part is one volume's files, far too few and too small for zip64's end records.
  const last = new DataView(end.buffer, end.byteOffset + end.length - kEndSize, kEndSize);
  const count = last.getUint16(10, true);
  const directory = end.slice(0, last.getUint32(12, true));
  return { entries, size, directory, count };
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
