// The page's .zip made in parts and joined, read back by unzip: every file in its folder with
// its bytes, parts joined in order; more entries than the plain end record counts; and an
// entry placed past 4 GiB, whose directory record then needs zip64's field.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import CRC32 from 'crc-32';
import { ZipJoin, zipPart } from '../src/zip_parts.js';
import { freshFolder, steadyBytes, unzipTree, zipEntries } from './support.mjs';

// A part of the named files (name -> bytes) in folder.
function partOf(folder, files) {
  return zipPart((put) => {
    put(`${folder}/`, new Uint8Array(0), 0);
    for (const [name, bytes] of Object.entries(files)) put(`${folder}/${name}`, bytes, CRC32.buf(bytes) >>> 0);
  });
}

async function bytesOf(blob) {
  return new Uint8Array(await blob.arrayBuffer());
}

const hex = (bytes) => Buffer.from(bytes).toString('hex');

test('parts joined unpack to every file of every part, in the order joined', async () => {
  const parts = [
    ['Disk 1', { 'README.TXT': steadyBytes(300, 1), 'GAME.BAS': steadyBytes(4480, 2) }],
    ['coll/PC-88/ゲーム/disk0', { '日本語.TXT': steadyBytes(17, 3), 'EMPTY.DAT': new Uint8Array(0) }],
    ['coll/PC-88/ゲーム/disk1', { 'SECOND.DOC': steadyBytes(70000, 4) }],
  ];
  const zip = new ZipJoin();
  for (const [folder, files] of parts) zip.add(partOf(folder, files));
  const blob = zip.blob();
  assert.equal(blob.type, 'application/zip');
  const expected = {};
  for (const [folder, files] of parts) {
    const path = folder.split('/');
    for (let depth = 1; depth <= path.length; ++depth) expected[`${path.slice(0, depth).join('/')}/`] = null;
    for (const [name, bytes] of Object.entries(files)) expected[`${folder}/${name}`] = hex(bytes);
  }
  const unpacked = unzipTree(await bytesOf(blob));
  assert.deepEqual(Object.keys(unpacked).sort(), Object.keys(expected).sort());
  assert.deepEqual(unpacked, Object.fromEntries(Object.keys(unpacked).map((key) => [key, expected[key]])));

  const folder = freshFolder('zip-order');
  try {
    writeFileSync(join(folder, 'all.zip'), await bytesOf(blob));
    const listed = execFileSync('unzip', ['-Z1', join(folder, 'all.zip')], { encoding: 'utf8' }).trim().split('\n');
    assert.deepEqual(listed, parts.flatMap(([name, files]) => [`${name}/`, ...Object.keys(files).map((file) => `${name}/${file}`)]));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('more entries than the plain end record can count are all listed', async () => {
  const zip = new ZipJoin();
  const names = [];
  for (let part = 0; part < 3; ++part) {
    const files = {};
    for (let file = 0; file < 22000; ++file) files[`F${file}`] = new Uint8Array(0);
    zip.add(partOf(`disk${part}`, files));
    names.push(`disk${part}/`, ...Object.keys(files).map((file) => `disk${part}/${file}`));
  }
  const folder = freshFolder('zip64');
  try {
    writeFileSync(join(folder, 'many.zip'), await bytesOf(zip.blob()));
    execFileSync('unzip', ['-tq', join(folder, 'many.zip')]);
    const listed = execFileSync('unzip', ['-Z1', join(folder, 'many.zip')], { encoding: 'utf8', maxBuffer: 1 << 24 }).trim().split('\n');
    assert.equal(listed.length, 66003);
    assert.deepEqual(listed, names);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('an entry past 4 GiB is placed by a zip64 field in its directory record', async () => {
  const far = 5 * 1024 ** 3;
  const first = partOf('first', { 'A.BIN': steadyBytes(10, 5) });
  const second = partOf('second', { 'B.BIN': steadyBytes(10, 6) });
  const zip = new ZipJoin();
  // The first part's bytes stand for 5 GiB of them: only the places written are read here.
  zip.add({ ...first, size: far });
  zip.add(second);
  const bytes = await bytesOf(zip.blob());
  const fields = new DataView(bytes.buffer);
  // The end record, then before it zip64's locator and end record, which place the directory.
  const end = bytes.length - 22;
  assert.equal(fields.getUint32(end, true), 0x06054b50);
  assert.equal(fields.getUint32(end + 16, true), 0xffffffff);
  const zip64End = end - 20 - 56;
  assert.equal(fields.getUint32(end - 20, true), 0x07064b50);
  assert.equal(fields.getUint32(zip64End, true), 0x06064b50);
  assert.equal(fields.getBigUint64(zip64End + 32, true), 4n);
  const directorySize = Number(fields.getBigUint64(zip64End + 40, true));
  assert.equal(Number(fields.getBigUint64(zip64End + 48, true)), far + second.size);
  assert.equal(Number(fields.getBigUint64(end - 20 + 8, true)), far + second.size + directorySize);
  // The records in the order joined: the first part's where they were, the second's moved
  // past the first part, each of these with its offset in a zip64 extra field alone.
  const offsets = [];
  for (let at = zip64End - directorySize; at < zip64End;) {
    assert.equal(fields.getUint32(at, true), 0x02014b50);
    const nameLength = fields.getUint16(at + 28, true);
    const extraLength = fields.getUint16(at + 30, true);
    const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
    let offset = fields.getUint32(at + 42, true);
    if (offset === 0xffffffff) {
      assert.equal(fields.getUint16(at + 6, true), 45, `${name} needs zip64`);
      assert.equal(extraLength, 12);
      assert.equal(fields.getUint16(at + 46 + nameLength, true), 0x0001);
      assert.equal(fields.getUint16(at + 46 + nameLength + 2, true), 8);
      offset = Number(fields.getBigUint64(at + 46 + nameLength + 4, true));
    }
    offsets.push([name, offset]);
    at += 46 + nameLength + extraLength + fields.getUint16(at + 32, true);
  }
  const secondOffsets = new DataView(second.directory.buffer);
  assert.deepEqual(offsets, [
    ['first/', 0],
    ['first/A.BIN', new DataView(first.directory.buffer).getUint32(46 + 'first/'.length + 42, true)],
    ['second/', far],
    ['second/B.BIN', far + secondOffsets.getUint32(46 + 'second/'.length + 42, true)],
  ]);
});

test('names are safe on every system, marked with their Unicode path, dated as asked', async () => {
  const made = new Date(2003, 4, 6, 7, 8, 10);
  const part = zipPart((put) => {
    for (const name of ['C:evil/', 'C:evil/A.BIN', '../up/', 'a\\b/./x:y.TXT', 'ゲーム集/Disk 1/日本語.TXT']) {
      put(name, new Uint8Array(0), 0);
    }
  }, made.getTime());
  const zip = new ZipJoin();
  zip.add(part);
  const entries = zipEntries(await bytesOf(zip.blob()));
  assert.deepEqual(entries.map((entry) => entry.name),
    ['C_evil/', 'C_evil/A.BIN', '__/up/', 'a_b/_/x_y.TXT', 'ゲーム集/Disk 1/日本語.TXT']);
  for (const { name, date, extra } of entries) {
    assert.equal(date.getTime(), made.getTime(), name);
    const field = extra.get(0x7075);
    if (/^[\x00-\x7f]*$/.test(name)) {
      assert.equal(field, undefined, name);
      continue;
    }
    const utf8 = Buffer.from(name, 'utf8');
    assert.equal(field[0], 1);
    assert.equal(Buffer.from(field.subarray(1, 5)).readUInt32LE(0), CRC32.buf(utf8) >>> 0);
    assert.equal(Buffer.from(field.subarray(5)).toString('utf8'), name);
  }
  // A date a .zip cannot hold is the nearest it can.
  for (const [given, held] of [[new Date(1970, 0, 1), new Date(1980, 0, 1)], [new Date(2120, 5, 1), new Date(2107, 11, 31, 23, 59, 58)]]) {
    const joined = new ZipJoin();
    joined.add(zipPart((put) => put('A/', new Uint8Array(0), 0), given.getTime()));
    assert.equal(zipEntries(await bytesOf(joined.blob()))[0].date.getTime(), held.getTime(), String(given));
  }
});

test('each entry\'s own header agrees with its directory record, as a strict reader checks', async () => {
  const files = { 'A.BIN': steadyBytes(4448, 7), '日本語.TXT': steadyBytes(300, 8), 'EMPTY.DAT': new Uint8Array(0) };
  const zip = new ZipJoin();
  zip.add(partOf('ゲーム/disk0', files));
  zip.add(partOf('plain', { 'B.BIN': steadyBytes(5000, 9) }));
  const folder = freshFolder('zip-strict');
  try {
    writeFileSync(join(folder, 'all.zip'), await bytesOf(zip.blob()));
    // Python's zipfile reads each entry from its own header: the name there must be the
    // directory's, and the bytes must give the CRC-32 both say.
    const read = execFileSync('python3', ['-c', `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    for i in z.infolist():
        print(i.filename, i.flag_bits & 0x800 != 0, i.compress_type, len(z.read(i)))
`, join(folder, 'all.zip')], { encoding: 'utf8' });
    assert.deepEqual(read.trim().split('\n'), [
      'ゲーム/disk0/ True 0 0', 'ゲーム/disk0/A.BIN True 0 4448', 'ゲーム/disk0/日本語.TXT True 0 300',
      'ゲーム/disk0/EMPTY.DAT True 0 0', 'plain/ False 0 0', 'plain/B.BIN False 0 5000',
    ]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
