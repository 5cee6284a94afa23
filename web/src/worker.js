// The page's worker: it holds the images given to the page and shares their reading out
// among the readers (readers.js), and answers the page with their records in the order
// given, a file's bytes, a .zip joined in order from the parts the readers made, or a
// catalogue. Nothing here reads a volume itself.
import readerSource from 'reader-source';
import { csvOfRecords } from './catalogue_csv.js';
import { kinds } from './image_changes.js';
import { receiverOf, toPage, toWorker } from './protocol.js';
import { Readers } from './readers.js';
import { ZipJoin } from './zip_parts.js';

// One reader for each core the browser says the computer has, as TEVIGRAB -x reads an image
// on each: four where it says fewer or nothing, and no more than sixteen, as each holds some
// ten megabytes once it has read an image.
const kReaders = Math.min(Math.max(navigator.hardwareConcurrency || 0, 4), 16);
const readers = new Readers(readerSource, kReaders);
// How many images' answers may be under way beyond the one taken next: enough to keep every
// reader busy, few enough that answers waiting for their turn hold little memory.
const kAhead = 2 * kReaders;

// The answers of start(item) for the items next() gives until it gives undefined, in the
// items' order, each started up to kAhead items before its turn.
async function* inOrder(next, start) {
  const underWay = [];
  for (;;) {
    while (underWay.length < kAhead) {
      const item = next();
      if (item === undefined) break;
      underWay.push([item, start(item)]);
    }
    if (underWay.length === 0) return;
    const [item, answer] = underWay.shift();
    yield [item, await answer];
  }
}

// The words the core makes with text (one of its functions, see page_bindings.cpp) of values:
// those the command says, which the worker says too.
const wordsOf = (text, ...values) => readers.run({ type: 'words', text, values }, { urgent: true });

// The images the page was given, by the path the page shows for each, in the order given.
// A reader reads each whole from its File when a job needs it, and lets it go once walked:
// no image stays in memory.
const givenFiles = new Map();

// The images that archives given stand for, by the path the records give each (the
// archive's and the member's): the archive's path as given, and the image's number among
// the archive's items, as the core numbers them.
const inArchives = new Map();
// The images of archives given that were closed, which a reading of their archive again
// leaves out.
const closedInArchives = new Set();

// A job for the image given under path (or the archive's image of that path), with the
// names read as asked.
function imageJob(type, path, more = {}) {
  const { given, item } = inArchives.get(path) || { given: path };
  return { type, path: given, item, file: givenFiles.get(given), names, ...more };
}

// The records of each image that the records read under path hold, each image's beginning
// with its own: one for an image file, those of every image of an archive (or the one line
// of an archive that holds none).
function imagesOf(records) {
  const each = [];
  for (const record of records) {
    if (record.type === 'image') each.push([]);
    each[each.length - 1].push(record);
  }
  return each;
}

// Every image as the page has it, in the order read: path and the records of the image and
// its disks, as last read. The files of a disk are read when the page asks for them.
const images = new Map();
let names = { japanese: true };
let queue = [];
let reading = false;
let readsUnderWay = 0;

// Reads the images waiting, several at once, telling the page of each in the order given
// and of the progress.
async function readQueue() {
  if (reading) return;
  reading = true;
  const start = (path) => {
    readsUnderWay += 1;
    // An image the reader fails on is told of as one that could not be read.
    return readers.run(imageJob('records', path)).catch((error) => [{ type: 'image', path, error: `${path}: ${error.message}` }]);
  };
  for await (const [path, records] of inOrder(() => queue.shift(), start)) {
    readsUnderWay -= 1;
    if (!givenFiles.has(path)) continue;
    // An archive stands for the images in it, in the order it holds them, as with the command.
    const each = imagesOf(records).map((image, item) => ({ image, item }));
    const open = each.filter(({ image }) => !closedInArchives.has(image[0].path));
    if (open.length !== 1) postMessage(toPage.found(path, open.length));
    for (const { image, item } of open) {
      const own = image[0].path;
      // A problem of the archive's own is named as the archive is, and is an item of it too.
      if (image[0].archives) inArchives.set(own, { given: path, item });
      images.set(own, image);
      postMessage(toPage.image(own, path, summaryOf(image)));
    }
  }
  reading = false;
  postMessage(toPage.idle());
}

// How many images are given and not yet told of.
function waiting() {
  return queue.length + readsUnderWay;
}

// What the page shows of an image in its tree: the image line, each disk's, and why the walk
// stopped, when it did. A volume's disk carries the counts of its damaged files that its end
// gives.
function summaryOf(records) {
  const disks = records.filter((record) => record.type === 'disk');
  for (const end of records.filter((record) => record.type === 'volume_end')) {
    const disk = disks.find((candidate) => candidate.disk === end.disk);
    disk.damaged_files = end.damaged_files;
    disk.unread_files = end.unread_files;
  }
  const end = records.find((record) => record.type === 'image_end');
  return { image: records[0], disks, stop: end ? end.stop : null };
}

// The files of the image and filter last asked for: one table after another of an image
// are read once.
let lastFiles = { key: null, records: [] };

// The files of one disk of an image that the filter takes, read when first asked for, and
// the disk's record with what each of its sectors gave.
async function filesOf(path, disk, filter) {
  const key = JSON.stringify([path, names.japanese, filter.extension, filter.pattern]);
  if (lastFiles.key !== key) {
    const records = await readers.run(imageJob('files', path, { filter }), { urgent: true });
    lastFiles = { key, records };
  }
  const ofDisk = lastFiles.records.filter((record) => record.disk === disk);
  const files = ofDisk.filter((record) => record.type === 'file');
  // The map shows every file of the disk, whatever the filter takes.
  const filtered = filter.extension !== '' || filter.pattern !== '';
  const all = filtered ? (await filesOf(path, disk, { extension: '', pattern: '' })).files : files;
  return { files, all, volume: ofDisk.find((record) => record.type === 'disk') };
}

// A .zip of what the page asks for, laid out as TEVIGRAB -x lays out its folders. wanted maps
// each image's path to what to take of it (null: everything; else by disk, 'all' or a list
// of file numbers). The readers make each volume's part of it, several at once; here the
// parts are joined in the images' order.
async function zipOf(wanted) {
  const zip = new ZipJoin();
  // A folder holds one image's files, so that none replaces another's: as with -x, the
  // volume that would go into another image's folder (or whose image's folder is another
  // image's), and the rest of its image, are left out.
  const owners = new Map(); // folder -> the image whose files it holds
  const skipped = [];
  const items = [...wanted];
  let at = 0;
  const start = ([path, take]) => readers.run(imageJob('zip', path, { take }));
  for await (const [[path], volumes] of inOrder(() => items[at++], start)) {
    for (const { folders, part } of volumes) {
      const taken = folders.find((folder) => owners.has(folder) && owners.get(folder) !== path);
      if (taken) {
        skipped.push({ path, reason: await wordsOf('FolderUsedText', taken, owners.get(taken)) });
        break;
      }
      for (const folder of folders) owners.set(folder, path);
      zip.add(part);
    }
  }
  return { blob: zip.blob(), skipped };
}

// The catalogue of every image, read afresh with checksums, several images at once: JSON
// Lines as TEVIGRAB --json writes them, or the same records as CSV.
async function catalogueOf(format) {
  const paths = [...images.keys()];
  let at = 0;
  const parts = [];
  for await (const [, lines] of inOrder(() => paths[at++], (path) => readers.run(imageJob('catalogue', path)))) {
    parts.push(lines);
  }
  if (format === 'csv') {
    const records = parts.flatMap((part) => part.trimEnd().split('\n').filter(Boolean).map((line) => JSON.parse(line)));
    return new Blob([csvOfRecords(records)], { type: 'text/csv' });
  }
  return new Blob(parts, { type: 'application/jsonl' });
}

// Every image's problem lines as TEVIGRAB -x -t writes them, several images at once, in the
// images' order: for each image its path, its lines and its files.
async function checkOf() {
  const paths = [...images.keys()];
  let at = 0;
  const checked = [];
  for await (const [path, { lines, files }] of inOrder(() => paths[at++], (path) => readers.run(imageJob('check', path)))) {
    checked.push({ path, lines: lines.split('\n').filter(Boolean), files });
  }
  return checked;
}

// The files of every image whose names the pattern takes, as -m takes them.
async function searchOf(pattern) {
  const paths = [...images.keys()];
  let at = 0;
  const found = [];
  const start = (path) => readers.run(imageJob('files', path, { filter: { extension: '', pattern } }));
  for await (const [path, records] of inOrder(() => paths[at++], start)) {
    for (const record of records.filter((candidate) => candidate.type === 'file')) {
      found.push({ path, disk: record.disk, number: record.number, name: record.name });
    }
  }
  return found;
}

// What each request of the page that waits for an answer gets.
const answers = {
  async bytes(message) {
    const bytes = await readers.run(imageJob('bytes', message.path, { disk: message.disk, number: message.number }), { urgent: true });
    return [{ bytes }, bytes ? [bytes.buffer] : []];
  },
  async zip(message) {
    return [await zipOf(new Map(message.wanted))];
  },
  async catalogue(message) {
    return [{ blob: await catalogueOf(message.format) }];
  },
  async check() {
    return [{ images: await checkOf() }];
  },
  async search(message) {
    return [{ files: await searchOf(message.pattern) }];
  },
  // A change to an image made as TEVIGRAB makes it: the changed image (a File named name)
  // takes the place of the one given, and is read again for the tree and the tables; a new
  // image goes back to the page, which opens it.
  async change(message) {
    // None is written back into an archive, as the command writes none.
    if (inArchives.has(message.path)) return [{ refusal: await wordsOf('InsideArchiveRefusal', message.path) }];
    const request = { ...message.change, japanese: names.japanese };
    const { image, ...answer } = await readers.run(imageJob('change', message.path, { request }), { urgent: true });
    if (!image) return [answer];
    const file = new File([image], message.name, { lastModified: Date.now() });
    if (request.kind !== kinds.create && givenFiles.has(message.path)) {
      givenFiles.set(message.path, file);
      lastFiles = { key: null, records: [] };
      queue.push(message.path);
      readQueue();
    }
    return [{ ...answer, file }];
  },
  // The images among the files of a folder, as -x finds them: their indices in the order
  // -x finds them; for a folder of none, the words -x warns of it with.
  async find(message) {
    const images = await readers.run({ type: 'find', paths: message.paths }, { urgent: true });
    if (images.length > 0 || message.paths.length === 0) return [{ images }];
    return [{ images, none: await wordsOf('HoldsNoImageText', message.paths[0].split('/')[0]) }];
  },
};

// What each message of the page that is told, not asked, does.
const told = {
  open(message) {
    // The page gives each image under a path of its own.
    for (const { path, file } of message.files) {
      queue.push(path);
      givenFiles.set(path, file);
      for (const closed of closedInArchives) if (closed.startsWith(`${path}: `)) closedInArchives.delete(closed);
    }
    readQueue();
  },
  close(message) {
    // Closed images are read no more; one under way is not told of.
    for (const path of message.paths) {
      const inArchive = inArchives.get(path);
      images.delete(path);
      if (!inArchive) {
        givenFiles.delete(path);
        continue;
      }
      // An archive whose every image is closed is closed too.
      inArchives.delete(path);
      closedInArchives.add(path);
      if (![...inArchives.values()].some(({ given }) => given === inArchive.given)) givenFiles.delete(inArchive.given);
    }
    queue = queue.filter((path) => givenFiles.has(path));
    lastFiles = { key: null, records: [] };
  },
  names(message) {
    names = { japanese: message.japanese };
    queue = [...givenFiles.keys()];
    postMessage(toPage.queued(waiting()));
    readQueue();
  },
  async files(message) {
    const { request, filter, path, disk } = message;
    try {
      const { files, all, volume } = await filesOf(path, disk, filter);
      postMessage(toPage.files(request, filter, path, disk, { files, all, volume }));
    } catch (error) {
      postMessage(toPage.files(request, filter, path, disk, { files: [], error: error.message }));
    }
  },
};

// A request answered: the answer goes back under the request's number.
async function answer(message) {
  try {
    const [fields, transfer = []] = await answers[message.type](message);
    postMessage(toPage.answer(message.request, fields), transfer);
  } catch (error) {
    postMessage(toPage.answer(message.request, { error: error.message }));
  }
}

onmessage = receiverOf(toWorker, { ...told, ...Object.fromEntries(Object.keys(answers).map((type) => [type, answer])) });
