// What the page's browser tests share: the fixture images, made by the project's own image
// writers; the native TEVIGRAB they are compared with; headless Chromium with the page
// loaded and every request it makes counted; downloads caught; trees read back.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, relative } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const repository = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const tevigrab = process.env.TEVIGRAB_PROGRAM || join(repository, 'build/default/bin/TEVIGRAB');
const tools = join(repository, 'build/default/bin');
export const pagePath = process.env.TEVIGRAB_PAGE || join(repository, 'build/web/tevigrab.html');

// The page is held against the native build, and its images are made by that build's
// writers: when they are missing, the tests say what to build rather than fail one by one.
const unbuilt = [tevigrab, join(tools, 'mktevi'), join(tools, 'mkimages')].filter((path) => !existsSync(path));
if (unbuilt.length > 0) {
  throw new Error(`the page's tests need the native build, and ${unbuilt.join(', ')} ${unbuilt.length === 1 ? 'is' : 'are'} missing: build it first with cmake --workflow --preset default`);
}

// A fresh folder, removed by the caller's cleanup.
export function freshFolder(name) {
  return mkdtempSync(join(tmpdir(), `tevigrab-page-${name}-`));
}

// Bytes that look random but are the same on every run (a linear congruential sequence).
export function steadyBytes(count, seed) {
  const bytes = new Uint8Array(count);
  let state = seed >>> 0;
  for (let i = 0; i < count; ++i) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

// Writes a TEVI-DOS image of the named files with mktevi; files maps name -> bytes.
export function makeVolume(folder, image, files) {
  const parts = mkdtempSync(join(folder, '.parts-'));
  const names = Object.keys(files);
  for (const name of names) writeFileSync(join(parts, name), files[name]);
  execFileSync(join(tools, 'mktevi'), [join(folder, image), ...names], { cwd: parts });
  rmSync(parts, { recursive: true });
  return join(folder, image);
}

// The table of images every test case opens: the sample, a full image (317 files filling
// the data area), and mkimages' damaged, broken, truncated, several-disk, Shift_JIS and
// volume-less images, the sample compressed with gzip, random bytes, an empty file, and the
// sample compressed with gzip and followed by bytes that begin no gzip member.
// Returns their paths in that order.
export function makeFixtures(folder) {
  const sample = join(repository, 'tests/sample');
  const sampleFiles = Object.fromEntries(readdirSync(sample).sort().map((name) => [name, readFileSync(join(sample, name))]));
  const full = {};
  for (let i = 0; i < 317; ++i) full[`F${String(i).padStart(3, '0')}.BIN`] = steadyBytes(4448 + (i === 316 ? 32 : 0), i + 1);
  const paths = [makeVolume(folder, 'sample.d88', sampleFiles), makeVolume(folder, 'full.d88', full)];
  execFileSync(join(tools, 'mkimages'), [folder]);
  for (const name of ['two-disks.d88', 'damaged.d88', 'broken-directory.d88', 'truncated.d88', 'shift-jis.d88', 'no-volume.d88']) {
    paths.push(join(folder, name));
  }
  // The sample compressed with gzip, in two members as a second gzip run would append one.
  const sampleBytes = readFileSync(paths[0]);
  const half = Math.floor(sampleBytes.length / 2);
  writeFileSync(join(folder, 'packed.d88.gz'), Buffer.concat([gzipSync(sampleBytes.subarray(0, half)), gzipSync(sampleBytes.subarray(half))]));
  paths.push(join(folder, 'packed.d88.gz'));
  writeFileSync(join(folder, 'random.d88'), steadyBytes(5000, 99));
  writeFileSync(join(folder, 'empty.d88'), new Uint8Array(0));
  paths.push(join(folder, 'random.d88'), join(folder, 'empty.d88'));
  writeFileSync(join(folder, 'padded.d88.gz'), Buffer.concat([gzipSync(sampleBytes), Buffer.from('\x1Fpadding', 'latin1')]));
  paths.push(join(folder, 'padded.d88.gz'));
  return paths;
}

// Runs the native TEVIGRAB in folder; its standard output as text, and its status.
export function runTevigrab(args, folder) {
  const run = spawnSync(tevigrab, args, { cwd: folder, maxBuffer: 1 << 28 });
  return { out: run.stdout.toString('utf8'), err: run.stderr.toString('utf8'), status: run.status };
}

// The lines of a run of TEVIGRAB -x -t (its whole output) that the page's check of
// everything lists, in their order: all but the banner, the blank lines that set images
// apart and the summary, and the notes on standard error, which speak of the command's -j
// where the page has its own switch for names. The page holds no output folder, and -t
// writes none either, so no line of -x about one (a folder another image uses, files kept,
// replaced or not removed) can come; nor can those of a folder given that the browser reads
// for the page (it cannot be opened, a link in it reaches no file, it holds no image).
export function checkedLines({ out, err }) {
  const lines = out.split('\n');
  assert.match(lines[0], /^TEVI-DOS File Extractor /);
  const said = lines.slice(1).filter((line) => line !== '');
  assert.match(said.pop(), /^\d+ images?, /);
  return [...said, ...err.split('\n').filter((line) => line !== '' && !line.startsWith('TEVIGRAB: note: '))];
}

// Makes the archive at path of kind (see tests/support/make_archive.py) from members, member
// name -> file path; its path.
export function makeArchive(kind, path, members) {
  execFileSync('python3', [join(repository, 'tests/support/make_archive.py'), kind, path,
    ...Object.entries(members).map(([member, file]) => `${member}=${file}`)]);
  return path;
}

// Every file and folder below folder: path relative to it -> bytes (null for a folder).
export function treeOf(folder) {
  const tree = {};
  const walk = (at) => {
    for (const name of readdirSync(at).sort()) {
      const path = join(at, name);
      if (statSync(path).isDirectory()) {
        tree[relative(folder, path) + '/'] = null;
        walk(path);
      } else {
        tree[relative(folder, path)] = readFileSync(path).toString('hex');
      }
    }
  };
  walk(folder);
  return tree;
}

// What TEVIGRAB -x writes for the arguments (paths in cwd), run in a fresh folder: its tree.
export function extracted(args, cwd) {
  const out = freshFolder('native');
  try {
    runTevigrab(['-x', ...args.map((arg) => join(cwd, arg))], out);
    return treeOf(out);
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

// Headless Chromium as this machine runs it (the closed network refuses its background
// connections), with the page loaded from url (file:// by default). Every request the
// page or its worker makes other than for the page itself is counted in requests.
export async function openPage(url = pathToFileURL(pagePath).href) {
  const profile = freshFolder('profile');
  const downloads = freshFolder('downloads');
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  const requests = [];
  const errors = [];
  page.on('request', (request) => {
    const address = request.url();
    if (address !== url && !address.startsWith('blob:') && !address.startsWith('data:')) requests.push(address);
  });
  page.on('pageerror', (error) => errors.push(error.message));
  // Each download is saved under the browser's id for it, and the browser tells of it: the name the
  // page gave it, and when it has completed or failed.
  const session = await browser.target().createCDPSession();
  const saved = { begun: new Map(), ended: [] };
  session.on('Browser.downloadWillBegin', (event) => saved.begun.set(event.guid, { name: event.suggestedFilename, number: saved.begun.size }));
  session.on('Browser.downloadProgress', (event) => {
    if (event.state !== 'inProgress') saved.ended.push({ ...saved.begun.get(event.guid), guid: event.guid, state: event.state });
  });
  await session.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
  await page.goto(url);
  return {
    browser,
    page,
    requests,
    errors,
    downloads,
    session, // the browser's own, which tells of each download's progress
    saved,

    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
      rmSync(downloads, { recursive: true, force: true });
    },
  };
}

// How many times the page's reader has run out of images to read.
export async function idleCount(page) {
  return page.evaluate(() => Number(document.body.dataset.idle || 0));
}

// Waits until the page shows count images and its reader has run out of images to read
// since it had done so idle times.
export async function waitUntilRead(page, count, idle) {
  await page.waitForFunction(
    (expected, before) => document.querySelectorAll('#tree [data-image]').length === expected &&
      Number(document.body.dataset.idle || 0) > before,
    { timeout: 120000 },
    count,
    idle,
  );
}

// Gives the page the images through its file picker; an image it holds already is read anew.
export async function pickImages(page, paths) {
  const held = await page.$$eval('#tree [data-image]', (items) => items.map((item) => item.dataset.path));
  const idle = await idleCount(page);
  const input = await page.$('#pick-files');
  await input.uploadFile(...paths);
  await waitUntilRead(page, new Set([...held, ...paths.map((path) => basename(path))]).size, idle);
}

// Clicks a button (unless buttonId is null: the caller has clicked already) and waits until
// the browser says it has saved a file under name, begun after the click, or one not waited
// for before; its bytes.
export async function download(opened, buttonId, name) {
  const after = buttonId ? opened.saved.begun.size : 0;
  if (buttonId) {
    // A save waits while images are read.
    await opened.page.waitForSelector(`#${buttonId}:enabled`, { timeout: 120000 });
    await opened.page.click(`#${buttonId}`);
  }
  const started = Date.now();
  for (;;) {
    const at = opened.saved.ended.findIndex((ended) => ended.name === name && ended.number >= after);
    if (at >= 0) {
      const [{ guid, state }] = opened.saved.ended.splice(at, 1);
      if (state !== 'completed') throw new Error(`the download of ${name} was ${state}`);
      return readFileSync(join(opened.downloads, guid));
    }
    if (Date.now() - started > 120000) throw new Error(`no download of ${name}`);
    await new Promise((resume) => setTimeout(resume, 20));
  }
}

// Unpacks a .zip with unzip into a fresh folder; its tree.
export function unzipTree(bytes) {
  const folder = freshFolder('unzip');
  writeFileSync(join(folder, '.zip'), bytes);
  mkdirSync(join(folder, 'out'));
  execFileSync('unzip', ['-q', join(folder, '.zip'), '-d', join(folder, 'out')]);
  const tree = treeOf(join(folder, 'out'));
  rmSync(folder, { recursive: true });
  return tree;
}

// The disks the page's tree shows, by image path: [{ path, disk }].
export async function disksInTree(page) {
  return page.$$eval('#tree [data-disk]', (items) => items.map((item) => ({ path: item.dataset.path, disk: Number(item.dataset.disk) })));
}

// Chooses a disk in the tree and returns its table's rows as the page shows them.
export async function tableOf(page, path, disk) {
  // An image given a moment ago may not be in the tree yet.
  const row = `#tree [data-path="${path}"][data-disk="${disk}"] .row`;
  await page.waitForSelector(row, { timeout: 30000 });
  await page.click(row);
  await page.waitForFunction(
    (wanted) => document.getElementById('files').dataset.shows === wanted,
    { timeout: 30000 },
    `${path}#${disk}`,
  );
  return page.$$eval('#files tbody tr', (lines) =>
    lines.map((line) => [...line.cells].slice(1).map((cell) => cell.textContent)),
  );
}

// The listing lines of TEVIGRAB -x -l's standard output, by disk ("IMAGE" or "IMAGE disk N"
// as its heading names it): each listed file's line and the warning lines after it.
export function listingsOf(out) {
  const listings = {};
  let current = null;
  for (const line of out.split('\n')) {
    const heading = /^Listing (.*)$/.exec(line);
    if (heading) {
      current = listings[heading[1]] = [];
    } else if (current && (/^\d{3} /.test(line) || line.startsWith('warning: '))) {
      current.push(line);
    } else if (line === 'complete.') {
      current = null;
    }
  }
  return listings;
}

// The entries of a .zip as its central directory records them: name, the DOS date and time
// as a local Date, and the extra fields by header id.
export function zipEntries(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  let end = bytes.length - 22;
  while (view.getUint32(end, true) !== 0x06054b50) --end;
  const count = view.getUint16(end + 10, true);
  const entries = [];
  for (let at = view.getUint32(end + 16, true), i = 0; i < count; ++i) {
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const time = view.getUint16(at + 12, true);
    const day = view.getUint16(at + 14, true);
    const extra = new Map();
    for (let field = at + 46 + nameLength; field < at + 46 + nameLength + extraLength;) {
      const size = view.getUint16(field + 2, true);
      extra.set(view.getUint16(field, true), bytes.subarray(field + 4, field + 4 + size));
      field += 4 + size;
    }
    entries.push({
      name: Buffer.from(bytes.subarray(at + 46, at + 46 + nameLength)).toString('utf8'),
      date: new Date(1980 + (day >> 9), ((day >> 5) & 15) - 1, day & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2),
      extra,
    });
    at += 46 + nameLength + extraLength + view.getUint16(at + 32, true);
  }
  return entries;
}
