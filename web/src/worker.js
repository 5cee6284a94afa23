// The page's worker: it holds the images given to the page, reads them with the WebAssembly
// core (the same libraries as TEVIGRAB), and answers the page with their records, a file's
// bytes, a .zip or a catalogue. Nothing here reads a volume itself.
import createTevigrabCore from 'tevigrab-core';
import { sha1 } from '@noble/hashes/legacy.js';
import CRC32 from 'crc-32';
import { Gunzip, Zip, ZipPassThrough } from 'fflate';
import { volumeFolder } from './layout.js';
import { csvOfRecords } from './catalogue_csv.js';

// The images the page was given, by the path the page shows for each. Each is read whole
// from its File when a walk needs it, a few ahead of the walk (reads of several Files at once
// go faster than one after another), and let go once walked: no image stays in memory.
const givenFiles = new Map();
const kReadAhead = 8;
const kLargest = 128 * 1024 * 1024; // as much as TEVIGRAB holds of an image read from a pipe
const readingAhead = new Map(); // path -> the promise of { bytes } or { reason }
const atHand = new Map(); // path -> { bytes } or { reason }, while its walk runs

function startReading(path) {
  if (!readingAhead.has(path)) {
    const file = givenFiles.get(path);
    let reading;
    if (!file) reading = Promise.resolve({ reason: 'gone' });
    else if (file.size > kLargest) reading = Promise.resolve({ reason: 'too long' });
    else {
      reading = file.arrayBuffer().then(
        (bytes) => ({ bytes: new Uint8Array(bytes) }),
        // A File taken away since it was given is not found; one the browser may not read is
        // not readable.
        (error) => ({ reason: error.name === 'NotReadableError' ? 'unreadable' : 'gone' }),
      );
    }
    readingAhead.set(path, reading);
  }
  return readingAhead.get(path);
}

// Walks the image at path with its bytes at hand, having started to read the next few.
async function withImage(path, next, walk) {
  for (const after of next.slice(0, kReadAhead)) startReading(after);
  const read = await startReading(path);
  readingAhead.delete(path);
  atHand.set(path, read);
  try {
    return walk();
  } finally {
    atHand.delete(path);
  }
}

// What the core's image files ask for (see d88/image_file_web.cpp).
const imageFiles = {
  size(path) {
    const read = atHand.get(path);
    if (!read) return -1;
    if (read.bytes) return read.bytes.length;
    return { unreadable: -2, 'too long': -3 }[read.reason] || -1;
  },
  bytes(path) {
    return atHand.get(path).bytes;
  },
};

// Lets the messages from the page that wait be taken before the worker goes on.
function letMessagesIn() {
  return new Promise((resume) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resume;
    channel.port2.postMessage(null);
  });
}

// The checksums the core asks for, by number for each SHA-1 under way.
const digests = new Map();
let nextDigest = 0;
const checksums = {
  crc32(crc, bytes) {
    return CRC32.buf(bytes, crc) >>> 0;
  },
  sha1Start() {
    digests.set(nextDigest, sha1.create());
    return nextDigest++;
  },
  sha1Add(digest, bytes) {
    digests.get(digest).update(bytes);
  },
  sha1Finish(digest) {
    const value = digests.get(digest).digest();
    digests.delete(digest);
    return value;
  },
  sha1Drop(digest) {
    digests.delete(digest);
  },
};

// Images compressed with gzip, unpacked for the core (see d88/gzip_image_web.cpp): every
// member, as zcat unpacks them, and no more than the core takes.
let unpacked = null;
const gzip = {
  unpack(bytes, limit) {
    const parts = [];
    let size = 0;
    const inflating = new Gunzip((part) => {
      parts.push(part);
      size += part.length;
    });
    try {
      for (let at = 0; at < bytes.length && size <= limit; at += 65536) {
        inflating.push(bytes.subarray(at, at + 65536), at + 65536 >= bytes.length);
      }
    } catch {
      return -1;
    }
    unpacked = new Uint8Array(Math.min(size, limit + 1));
    let at = 0;
    for (const part of parts) {
      if (at >= unpacked.length) break;
      unpacked.set(part.subarray(0, unpacked.length - at), at);
      at += part.length;
    }
    return unpacked.length;
  },
  take() {
    const taken = unpacked;
    unpacked = null;
    return taken;
  },
};

// What the core gives while it walks one image: its lines of JSON, one for each record,
// and when asked the bytes of each file as the walk reads it.
let lines = '';
let onFileBytes = null;
const outlet = {
  lines(text) {
    lines = text;
  },
  bytes(disk, number, bytes) {
    if (onFileBytes) onFileBytes(disk, number, bytes);
  },
};

let core = null;
const coreReady = createTevigrabCore({ imageFiles, checksums, gzip, outlet }).then((made) => {
  core = made;
});

// Walks the image given under path as TEVIGRAB -x -l does: its records in the walk's
// order, the image's and its disks', with files its files' too (those the filter's extension
// and pattern take, as -e and -m take them); fileBytes(disk, number, bytes), if given, sees
// each file's bytes while they last.
function readImage(path, { japanese, files = false, fileBytes = null, filter = {} }) {
  onFileBytes = fileBytes;
  try {
    core.ccall('ReadImage', 'number', ['string', 'number', 'number', 'number', 'string', 'string'], [
      path,
      japanese ? 1 : 0,
      files ? 1 : 0,
      fileBytes ? 1 : 0,
      filter.extension || '',
      filter.pattern || '',
    ]);
  } finally {
    onFileBytes = null;
  }
  const records = lines.trimEnd().split('\n').map((line) => JSON.parse(line));
  lines = '';
  return records;
}

// The catalogue lines of the image given under path, as TEVIGRAB --json -x -l writes them.
function catalogueOfImage(path, options) {
  core.ccall('CatalogueImage', 'number', ['string', 'number'], [path, options.japanese ? 1 : 0]);
  const text = lines;
  lines = '';
  return text;
}

// Every image as the page has it, in the order given: path and the records of the image
// and its disks, as last read. The files of a disk are read when the page asks for them.
const images = new Map();
let names = { japanese: true };
let queue = [];
let reading = false;

// Reads the images waiting, one at a time, telling the page of each and of the progress;
// the messages from the page are taken between two images.
async function readQueue() {
  if (reading) return;
  reading = true;
  let since = performance.now();
  while (queue.length > 0) {
    const path = queue.shift();
    const records = await withImage(path, queue, () => readImage(path, names));
    images.set(path, records);
    postMessage({ type: 'image', path, summary: summaryOf(records), waiting: queue.length });
    // The page's messages wait at most a frame or so.
    if (performance.now() - since > 20) {
      await letMessagesIn();
      since = performance.now();
    }
  }
  reading = false;
  postMessage({ type: 'idle' });
}

// What the page shows of an image in its tree: the image line and each disk's.
function summaryOf(records) {
  return { image: records[0], disks: records.filter((record) => record.type === 'disk') };
}

// The files of the image and filter last asked for: one table after another of an image
// are read once.
let lastFiles = { key: null, records: [] };

// The files of one disk of an image that the filter takes, read when first asked for.
async function filesOf(path, disk, filter) {
  const key = JSON.stringify([path, names.japanese, filter.extension, filter.pattern]);
  if (lastFiles.key !== key) {
    const records = await withImage(path, [], () => readImage(path, { ...names, files: true, filter }));
    lastFiles = { key, records };
  }
  return lastFiles.records.filter((record) => record.type === 'file' && record.disk === disk);
}

// The bytes of one file, read afresh from its image.
async function bytesOf(path, disk, number) {
  let found = null;
  await withImage(path, [], () =>
    readImage(path, {
      ...names,
      fileBytes: (fileDisk, fileNumber, bytes) => {
        if (fileDisk === disk && fileNumber === number) found = bytes.slice();
      },
    }),
  );
  return found;
}

// Whether take (null: everything; else by disk, 'all' or a list of file numbers) takes the
// file numbered number on disk.
function takes(take, disk, number) {
  if (!take) return true;
  const onDisk = take[disk];
  return onDisk === 'all' || (Array.isArray(onDisk) && onDisk.includes(number));
}

// A .zip of what the page asks for, laid out as TEVIGRAB -x lays out its folders; stored,
// not compressed: disk files are small, and most of them would hardly shrink. wanted maps
// each image's path to what to take of it (see takes).
async function zipOf(wanted) {
  // Each image's part of the .zip becomes a Blob of its own, which the browser may keep on
  // disk: no more than one image's bytes stay in the worker's memory.
  const blobs = [];
  let parts = [];
  const zip = new Zip((error, chunk) => {
    if (error) throw error;
    parts.push(chunk);
  });
  const add = (name, bytes) => {
    const entry = new ZipPassThrough(name);
    entry.mtime = new Date(1980, 0, 1);
    // Made on a Unix system, as TEVIGRAB -x names them there: unzip takes the UTF-8 names
    // as they are, and gives the files and folders the usual permissions.
    entry.os = 3;
    entry.attrs = name.endsWith('/') ? (0o40755 << 16) | 0x10 : 0o100644 << 16;
    zip.add(entry);
    entry.push(bytes, true);
  };
  // A folder holds one image's files, so that none replaces another's: as with -x, the
  // volume that would go into another image's folder, and the rest of its image, are left
  // out.
  const owners = new Map(); // folder -> the image whose files it holds
  const skipped = [];
  const paths = [...wanted.keys()];
  for (const [index, [path, take]] of [...wanted].entries()) {
    // One image's files at a time: at most one disk's data area.
    const files = new Map(); // "disk number" -> bytes
    const records = await withImage(path, paths.slice(index + 1), () =>
      readImage(path, {
        ...names,
        files: true,
        fileBytes: (disk, number, bytes) => {
          if (takes(take, disk, number)) files.set(`${disk} ${number}`, bytes.slice());
        },
      }),
    );
    const several = records[0].disks > 1;
    for (const disk of records.filter((record) => record.type === 'disk' && record.tevi_dos)) {
      if (take && !take[disk.disk]) continue;
      const folder = volumeFolder(path, disk.disk, several);
      const owner = owners.get(folder);
      if (owner && owner !== path) {
        skipped.push({ path, reason: `its folder ${folder} is already used by ${owner}` });
        break;
      }
      owners.set(folder, path);
      add(folder + '/', new Uint8Array(0));
      for (const record of records.filter((file) => file.type === 'file' && file.disk === disk.disk)) {
        const bytes = files.get(`${record.disk} ${record.number}`);
        if (bytes) add(folder + '/' + record.name, bytes);
      }
    }
    blobs.push(new Blob(parts));
    parts = [];
  }
  zip.end();
  blobs.push(new Blob(parts));
  return { blob: new Blob(blobs, { type: 'application/zip' }), skipped };
}

// The catalogue of every image, read afresh with checksums: JSON Lines as TEVIGRAB --json
// writes them, or the same records as CSV.
async function catalogueOf(format) {
  const paths = [...images.keys()];
  const parts = [];
  for (const [index, path] of paths.entries()) {
    parts.push(await withImage(path, paths.slice(index + 1), () => catalogueOfImage(path, names)));
  }
  if (format === 'csv') {
    const records = parts.flatMap((part) => part.trimEnd().split('\n').filter(Boolean).map((line) => JSON.parse(line)));
    return new Blob([csvOfRecords(records)], { type: 'text/csv' });
  }
  return new Blob(parts, { type: 'application/jsonl' });
}

onmessage = async (event) => {
  await coreReady;
  const message = event.data;
  switch (message.type) {
    case 'open':
      // An image given again under the same path is read anew.
      for (const { path, file } of message.files) {
        if (!queue.includes(path)) queue.push(path);
        givenFiles.set(path, file);
        readingAhead.delete(path);
        lastFiles = { key: null, records: [] };
      }
      postMessage({ type: 'queued', waiting: queue.length });
      readQueue();
      break;
    case 'names':
      names = { japanese: message.japanese };
      queue = [...images.keys()];
      postMessage({ type: 'queued', waiting: queue.length, reread: true });
      readQueue();
      break;
    case 'files': {
      const files = await filesOf(message.path, message.disk, message.filter);
      postMessage({ type: 'files', path: message.path, disk: message.disk, files });
      break;
    }
    case 'bytes': {
      const bytes = await bytesOf(message.path, message.disk, message.number);
      postMessage({ type: 'bytes', request: message.request, bytes }, bytes ? [bytes.buffer] : []);
      break;
    }
    case 'zip': {
      const { blob, skipped } = await zipOf(new Map(message.wanted));
      postMessage({ type: 'saved', request: message.request, blob, skipped });
      break;
    }
    case 'catalogue':
      postMessage({ type: 'saved', request: message.request, blob: await catalogueOf(message.format) });
      break;
  }
};
