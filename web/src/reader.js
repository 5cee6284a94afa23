// One of the page's readers: a worker that walks the images it is given with the WebAssembly
// core (the same libraries as TEVIGRAB) and answers with their records, a file's bytes, the
// parts of the .zip that hold an image's volumes, its catalogue lines, or the images among
// the files of a folder. Several run at once (see readers.js); nothing here reads a volume itself.
import createTevigrabCore from 'tevigrab-core';
import { sha1 } from '@noble/hashes/legacy.js';
import { Gunzip } from 'fflate';
import { Archives } from './archives.js';
import { crc32, warmCrc32 } from './crc32.js';
import { loadLibarchive } from './libarchive.js';
import { zipEntryName, zipPart } from './zip_parts.js';

// An archive that is no zip archive is held whole in libarchive's memory while its images
// are read one at a time from it; a zip archive is read where it lies.
const kLargestArchive = 1024 * 1024 * 1024;

// The bytes of a File, or why there are none: read as soon as a job for it comes, so that
// the read of the next image goes on while this one is walked.
function readFile(file) {
  if (!file) return Promise.resolve({ reason: 'gone' });
  if (file.size > largestImage()) return Promise.resolve({ reason: 'too long' });
  return file.arrayBuffer().then(
    (bytes) => ({ bytes: new Uint8Array(bytes) }),
    // A File taken away since it was given is not found; one the browser may not read is
    // not readable.
    (error) => ({ reason: error.name === 'NotReadableError' ? 'unreadable' : 'gone' }),
  );
}

// The image whose walk runs, as the core's image files ask for it (see d88/image_file_web.cpp).
let atHand = { path: null, read: null };
const imageFiles = {
  size(path) {
    const { read } = atHand;
    if (atHand.path !== path) return -1;
    if (read.bytes) return read.bytes.length;
    return { unreadable: -2, 'too long': -3 }[read.reason] || -1;
  },
  bytes() {
    return atHand.read.bytes;
  },
};

// The archives the core reads: the one at hand, and those inside it. libarchive is loaded
// for the first job of an archive.
let libarchive = null;
const archives = Archives(
  (path) => (atHand.path === path ? atHand.read : { reason: 'gone' }),
  () => libarchive,
  kLargestArchive,
);

// The checksums the core asks for, by number for each SHA-1 under way.
const digests = new Map();
let nextDigest = 0;
const checksums = {
  crc32(crc, bytes) {
    return crc32(bytes, crc);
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

// Whether each member of gzip data ends in the CRC-32 and length of what it unpacked to, as
// zlib checks them: fflate checks neither, and data cut short would pass for whole. bytes end
// where the last member does; each of members is where a member begins in them and how much
// was unpacked before it.
function membersWhole(bytes, members, unpacked) {
  const bounds = [...members, { offset: bytes.length, size: unpacked.length }];
  for (let at = 0; at + 1 < bounds.length; ++at) {
    const end = bounds[at + 1].offset;
    if (end - bounds[at].offset < 18) return false; // shorter than a header and a trailer
    const trailer = new DataView(bytes.buffer, bytes.byteOffset + end - 8, 8);
    const member = unpacked.subarray(bounds[at].size, bounds[at + 1].size);
    if (trailer.getUint32(0, true) !== crc32(member)) return false;
    if (trailer.getUint32(4, true) !== member.length % 2 ** 32) return false;
  }
  return true;
}

// Images compressed with gzip, unpacked for the core (see d88/gzip_image_web.cpp): every
// member, and no more than the core takes; where bytes after the last begin no member, the
// core is told where they begin, and reads them as zcat does.
let unpacked = null;
let leftAt = -1;
// fflate's 'invalid gzip data': what follows a member is not the header of one.
const kNoGzipHeader = 6;
const gzip = {
  unpack(bytes, limit) {
    const parts = [];
    let size = 0;
    leftAt = -1;
    const members = [{ offset: 0, size: 0 }];
    const inflating = new Gunzip((part) => {
      parts.push(part);
      size += part.length;
    });
    inflating.onmember = (offset) => members.push({ offset, size });
    let pushed = 0;
    try {
      for (let at = 0; at < bytes.length && size <= limit; at += 65536) {
        pushed = Math.min(at + 65536, bytes.length);
        inflating.push(bytes.subarray(at, pushed), pushed >= bytes.length);
      }
    } catch (error) {
      // The core reads only data that begins with a header, so only a later member's can
      // be wrong. fflate (0.8) keeps the bytes not yet read in p, the next header at v - 1.
      if (error.code !== kNoGzipHeader) return -1;
      leftAt = pushed - inflating.p.length + inflating.v - 1;
    }
    unpacked = new Uint8Array(Math.min(size, limit + 1));
    let at = 0;
    for (const part of parts) {
      if (at >= unpacked.length) break;
      unpacked.set(part.subarray(0, unpacked.length - at), at);
      at += part.length;
    }
    const end = leftAt >= 0 ? leftAt : bytes.length;
    if (size <= limit && !membersWhole(bytes.subarray(0, end), members, unpacked)) {
      unpacked = null;
      return -1;
    }
    return unpacked.length;
  },
  take() {
    const taken = unpacked;
    unpacked = null;
    return taken;
  },
  leftAt() {
    return leftAt;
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

// A change to an image, asked of the core and answered by it (see web/image_changes.cpp).
const change = { request: null, answer: null, image: null };

// The reader tells when it can take jobs, or that it cannot.
let core = null;
createTevigrabCore({ imageFiles, checksums, gzip, outlet, archives, change }).then(
  (made) => {
    core = made;
    postMessage({ ready: true });
  },
  (error) => postMessage({ ready: false, error: String(error) }),
);

// What the core walks of the File at hand: the image it holds, item number item (0 on) of
// the archive it holds, or every item of it one after another.
const kImageFile = -1;
const kEveryItem = -2;

// Walks the image at hand (or item of the archive at hand, see kImageFile) as TEVIGRAB -x
// -l does: its records in the walk's order, the image's and its disks', with files its
// files' too (those the filter's extension and pattern take, as -e and -m take them);
// fileBytes(disk, number, bytes), if given, sees each file's bytes while they last.
function readImage(path, { japanese, item = kImageFile, files = false, fileBytes = null, filter = {} }) {
  onFileBytes = fileBytes;
  try {
    core.ccall('ReadImage', 'number', ['string', 'number', 'number', 'number', 'number', 'string', 'string'], [
      path,
      item,
      japanese ? 1 : 0,
      files ? 1 : 0,
      fileBytes ? 1 : 0,
      filter.extension || '',
      filter.pattern || '',
    ]);
  } finally {
    onFileBytes = null;
  }
  const records = lines.trimEnd().split('\n').filter(Boolean).map((line) => JSON.parse(line));
  lines = '';
  return records;
}

// Whether take (null: everything; else by disk, 'all' or a list of file numbers) takes the
// file numbered number on disk.
function takes(take, disk, number) {
  if (!take) return true;
  const onDisk = take[disk];
  return onDisk === 'all' || (Array.isArray(onDisk) && onDisk.includes(number));
}

// What take takes of the image at path for the .zip: each volume's part of it, its folder
// with the files taken (see zip_parts.js), with the folders it claims, the image's first
// for one of several disks, dated time (the image file's date). The files are summed and put
// into their parts here, where several images are at once.
function zipVolumes(path, names, take, time) {
  const files = new Map(); // "disk number" -> { start, size, crc } in kept
  // The files' bytes go into one buffer for the image: a buffer for each file costs a
  // browser call that several readers at once wait on each other for.
  let kept = new Uint8Array(2 * 1024 * 1024);
  let used = 0;
  const records = readImage(path, {
    ...names,
    files: true,
    fileBytes: (disk, number, bytes) => {
      if (!takes(take, disk, number)) return;
      if (used + bytes.length > kept.length) {
        const larger = new Uint8Array(Math.max(2 * kept.length, used + bytes.length));
        larger.set(kept.subarray(0, used));
        kept = larger;
      }
      kept.set(bytes, used);
      files.set(`${disk} ${number}`, { start: used, size: bytes.length, crc: crc32(bytes) });
      used += bytes.length;
    },
  });
  const volumes = [];
  for (const disk of records.filter((record) => record.type === 'disk' && record.tevi_dos)) {
    if (take && !take[disk.disk]) continue;
    // Two records of one name make one file, as -x writes the later over the earlier.
    const byName = new Map();
    for (const record of records.filter((file) => file.type === 'file' && file.disk === disk.disk)) {
      const file = files.get(`${record.disk} ${record.number}`);
      if (file) byName.set(record.name, file);
    }
    const part = zipPart((put) => {
      put(disk.folder + '/', new Uint8Array(0), 0);
      for (const [name, file] of byName) put(disk.folder + '/' + name, kept.subarray(file.start, file.start + file.size), file.crc);
    }, time);
    // The folders as the .zip names them: two the .zip would name alike are one.
    volumes.push({ folders: [disk.image_folder, disk.folder].filter(Boolean).map(zipEntryName), part });
  }
  // The parts' bytes go to the worker, not copied.
  return { answer: volumes, transfer: volumes.flatMap(({ part }) => [part.entries.buffer, part.directory.buffer]) };
}

// The bytes of one file, null when the walk finds none.
function fileBytes(path, names, wanted) {
  let found = null;
  readImage(path, {
    ...names,
    fileBytes: (disk, number, bytes) => {
      if (disk === wanted.disk && number === wanted.number) found = bytes.slice();
    },
  });
  return { answer: found, transfer: found ? [found.buffer] : [] };
}

// The catalogue lines of the image at path (or item of it), as TEVIGRAB --json -x -l writes them.
function catalogueLines(path, names) {
  core.ccall('CatalogueImage', 'number', ['string', 'number', 'number'], [path, names.item, names.japanese ? 1 : 0]);
  const text = lines;
  lines = '';
  return { answer: text };
}

// The problem lines of the image at path as TEVIGRAB -x -t writes them, with the disk,
// number and name of each of its files, which the lines name.
function checkLines(path, names) {
  core.ccall('CheckImage', 'number', ['string', 'number', 'number'], [path, names.item, names.japanese ? 1 : 0]);
  const text = lines;
  lines = '';
  const files = readImage(path, { ...names, files: true })
    .filter((record) => record.type === 'file')
    .map(({ disk, number, name }) => ({ disk, number, name }));
  return { answer: { lines: text, files } };
}

// As much as the core holds of an image, as TEVIGRAB holds of one read from a pipe.
const largestImage = () => core.ccall('LargestImage', 'number', [], []);
const isImage = (path) => core.ccall('IsImagePath', 'number', ['string'], [path]) !== 0;
const isArchive = (path) => core.ccall('IsArchivePath', 'number', ['string'], [path]) !== 0;

// What the core walks of the File a job names: the image it holds, item number job.item of
// the archive it holds, or every item of the archive.
function walked(job) {
  if (job.item !== undefined) return job.item;
  return isArchive(job.path) ? kEveryItem : kImageFile;
}

// The images and archives among the files of a folder, as -x finds them: their indices in
// paths, in the order -x finds them.
function imagesAmong(paths) {
  const before = (a, b) => core.ccall('FindsBefore', 'number', ['string', 'string'], [a, b]) !== 0;
  const found = paths
    .map((path, index) => ({ path, index }))
    .filter(({ path }) => isImage(path) || isArchive(path));
  found.sort((a, b) => (before(a.path, b.path) ? -1 : before(b.path, a.path) ? 1 : 0));
  return { answer: found.map(({ index }) => index) };
}

// The image at path changed as request asks (see image_changes.js), as the command changes
// it: the refusal or the command's lines, and the new image's bytes.
function changeImage(path, request) {
  change.request = request;
  try {
    core.ccall('ChangeImage', null, ['string'], [path]);
    const answer = { ...change.answer, image: change.image };
    return { answer, transfer: change.image ? [change.image.buffer] : [] };
  } finally {
    Object.assign(change, { request: null, answer: null, image: null });
  }
}

// What each job does once its image is at hand.
const work = {
  records: (job, names) => ({ answer: readImage(job.path, names) }),
  files: (job, names) => ({ answer: readImage(job.path, { ...names, files: true, filter: job.filter }) }),
  bytes: (job, names) => fileBytes(job.path, names, job),
  zip: (job, names) => zipVolumes(job.path, names, job.take, job.file && job.file.lastModified),
  catalogue: (job, names) => catalogueLines(job.path, names),
  check: (job, names) => checkLines(job.path, names),
  find: (job) => imagesAmong(job.paths),
  change: (job) => changeImage(job.path, job.request),
  // The core's words for what the worker says itself: text names a function of the core that
  // makes them (see page_bindings.cpp) from values.
  words: (job) => ({ answer: core.ccall(job.text, 'string', job.values.map(() => 'string'), job.values) }),
};

// The jobs that read no image.
const imageless = new Set(['find', 'words']);

// Jobs are done one at a time in the order they come, each image read as its job comes.
let done = Promise.resolve();
onmessage = (event) => {
  const job = event.data;
  const ofImage = !imageless.has(job.type);
  const inArchive = ofImage && isArchive(job.path);
  // An archive is read as the core walks it, from the File itself.
  const reading = !ofImage ? null : inArchive ? Promise.resolve({ file: job.file }) : readFile(job.file);
  // While the browser reads the reader's first File.
  warmCrc32();
  done = done.then(async () => {
    if (reading) atHand = { path: job.path, read: await reading };
    try {
      if (inArchive && !libarchive) libarchive = await loadLibarchive();
      const { answer, transfer = [] } = work[job.type](job, { ...job.names, item: walked(job) });
      postMessage({ job: job.job, answer }, transfer);
    } catch (error) {
      postMessage({ job: job.job, error: String(error) });
    } finally {
      atHand = { path: null, read: null };
    }
  });
};
