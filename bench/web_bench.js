#!/usr/bin/env node
// Times the page in headless Chromium against the browser's own floor, the part of each task
// that no page could spare, on full images (317 files each filling the data area, each
// image's bytes its own):
//   open     500 images opened through the file picker until the page shows them all: each
//            in the tree, the status that says so and the first one's table, drawn; beside
//            the browser reading the same File objects in as many workers as there are
//            cores; both from when the page has the Files               (target <= 1.5)
//   save     everything of 50 images saved as one .zip (stored), beside the browser
//            reading their File objects so and saving bytes of the .zip's size held in
//            memory as a Blob made of them; both timed to the browser's own event that
//            the download completed                                     (target <= 1.3)
//   heap     the page's JavaScript heap with the 500 images open         (target < 100 MiB),
//            the heaps of its workers, the private memory of the browser's renderers
//            (its own pages too), and the longest the page's own thread was busy meanwhile
//   size     build/web/tevigrab.html                                 (target <= 1.5 MiB)
// The native TEVIGRAB's -x -l and -x of the 50 images are shown beside, for scale. Each ratio
// is the median of the rounds' ratios, each round in a fresh browser. Needs the default and
// the web builds, and web/node_modules.
// Usage: node bench/web_bench.js [rounds, default 3]
import { spawnSync } from 'node:child_process';
import { linkSync, mkdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { basename, join } from 'node:path';
import {
  download, freshFolder, idleCount, makeVolume, openPage, pagePath, steadyBytes, tevigrab, waitUntilRead,
} from '../web/tests/support.mjs';

const rounds = Number(process.argv[2] || 3);
const work = freshFolder('bench');
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

const images = [];
for (let image = 0; image < 50; ++image) {
  const files = {};
  for (let i = 0; i < 317; ++i) {
    files[`F${String(i).padStart(3, '0')}.BIN`] = steadyBytes(4448 + (i === 316 ? 32 : 0), image * 1000 + i + 1);
  }
  images.push(makeVolume(work, `disk${String(image).padStart(2, '0')}.d88`, files));
}
// 500 images: each of the 50 under ten names, as links, so that they take no more room.
const many = join(work, 'many');
mkdirSync(many);
const manyImages = [];
for (let copy = 0; copy < 10; ++copy) {
  for (const [index, image] of images.entries()) {
    const path = join(many, `copy${copy}-disk${String(index).padStart(2, '0')}.d88`);
    linkSync(image, path);
    manyImages.push(path);
  }
}

// Seconds a native run takes, its output thrown away, in folder.
function native(args, folder) {
  const started = process.hrtime.bigint();
  const run = spawnSync(tevigrab, args, { cwd: folder, stdio: 'ignore' });
  if (run.status === null) throw new Error(`TEVIGRAB ${args.join(' ')} did not end`);
  return Number(process.hrtime.bigint() - started) / 1e9;
}

// Seconds the page takes to read paths given through its picker until the user sees all of
// them: every image in the tree, the status that says they are open, and the table of the
// disk the page opens by itself (the first image's), drawn. Timed from the picker's change
// event, when the page has the Files, as the floor is timed from when it has them: the
// picker's own 80 to 90 ms of making 500 Files for puppeteer is neither's.
async function pageOpens(opened, paths) {
  const idle = await idleCount(opened.page);
  await opened.page.evaluate(() => {
    window.addEventListener('change', (event) => {
      if (event.target.id === 'pick-files') window.pickedAt = performance.now();
    }, { capture: true, once: true });
  });
  const input = await opened.page.$('#pick-files');
  await input.uploadFile(...paths);
  await waitUntilRead(opened.page, paths.length, idle);
  await opened.page.waitForFunction((count, first) => document.getElementById('status').textContent === `${count} images open` &&
    document.getElementById('files').dataset.shows === first && document.querySelectorAll('#files tbody tr').length > 0,
  { timeout: 120000 }, paths.length, `${basename(paths[0])}#0`);
  return opened.page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => setTimeout(() => {
    drawn((performance.now() - window.pickedAt) / 1000);
  }, 0))));
}

const settle = () => new Promise((resume) => setTimeout(resume, 1000));

// Seconds from start() until the browser says the download it starts has completed.
async function downloadTime(opened, start) {
  const completed = new Promise((done) => {
    const progress = (event) => {
      if (event.state !== 'completed') return;
      opened.session.off('Browser.downloadProgress', progress);
      done(process.hrtime.bigint());
    };
    opened.session.on('Browser.downloadProgress', progress);
  });
  const started = process.hrtime.bigint();
  await start();
  return Number((await completed) - started) / 1e9;
}

// Seconds the browser takes to read the File objects of paths, given through a picker of
// its own, in as many workers as there are cores: what any page that reads them must take.
async function readingFloor(opened, paths) {
  await opened.page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.id = 'floor-files';
    document.body.append(input);
    const source = 'onmessage = async (event) => { for (const file of event.data) await file.arrayBuffer(); postMessage(0); };';
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    window.floorWorkers = Array.from({ length: navigator.hardwareConcurrency }, () => new Worker(url));
  });
  await (await opened.page.$('#floor-files')).uploadFile(...paths);
  return opened.page.evaluate(async () => {
    const files = [...document.getElementById('floor-files').files];
    const started = performance.now();
    await Promise.all(window.floorWorkers.map((worker, index) => new Promise((done) => {
      worker.onmessage = done;
      worker.postMessage(files.filter((file, at) => at % window.floorWorkers.length === index));
    })));
    document.getElementById('floor-files').remove();
    for (const worker of window.floorWorkers) worker.terminate();
    return (performance.now() - started) / 1000;
  });
}

// Seconds the browser takes to save size bytes held in memory as a Blob, to its event: the
// bytes are there before, as a page's are once read; taking them into a Blob is the
// browser's part, as the page's .zip is a Blob it makes of its bytes.
async function savingFloor(opened, size) {
  await opened.page.evaluate((bytes) => {
    window.floorBytes = new Uint8Array(bytes);
  }, size);
  return downloadTime(opened, () => opened.page.evaluate(() => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([window.floorBytes]));
    window.floorBytes = null;
    link.download = 'floor.bin';
    link.click();
  }));
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The private memory of the browser's renderer processes, in bytes.
function renderersMemory(browser) {
  const processes = spawnSync('ps', ['-eo', 'pid=,ppid=,args='], { encoding: 'utf8' }).stdout.trim().split('\n')
    .map((line) => line.trim().match(/^(\d+)\s+(\d+)\s+(.*)$/).slice(1));
  const below = new Set([String(browser.process().pid)]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of processes) if (below.has(parent) && !below.has(pid)) grew = below.add(pid);
  }
  let bytes = 0;
  for (const [pid, , args] of processes) {
    if (!below.has(pid) || !args.includes('--type=renderer')) continue;
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    for (const field of ['Private_Clean', 'Private_Dirty']) bytes += 1024 * Number(new RegExp(`${field}:\\s+(\\d+)`).exec(rollup)[1]);
  }
  return bytes;
}

// One round in a fresh browser: the 50 images saved as one .zip and the browser's part of
// that; then the 500 opened and the browser's reading of them, and with the 500 open the
// heaps, the renderers' memory and the page's longest busy stretch.
async function round() {
  const result = {};
  const opened = await openPage();
  try {
    await opened.page.evaluate(() => {
      window.longestTask = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
      }).observe({ type: 'longtask', buffered: true });
    });
    await settle();
    await pageOpens(opened, images);
    result.save = await downloadTime(opened, () => opened.page.click('#save-all'));
    const zip = await download(opened, null, 'TEVIGRAB.zip');
    result.saveFloor = (await readingFloor(opened, images)) + (await savingFloor(opened, zip.length));
    await opened.page.click('#close-all');
    await settle();
    result.open = await pageOpens(opened, manyImages);
    result.openFloor = await readingFloor(opened, manyImages);
    const session = await opened.page.createCDPSession();
    await session.send('HeapProfiler.collectGarbage');
    result.heap = (await session.send('Runtime.getHeapUsage')).usedSize;
    result.workersHeap = 0;
    for (const target of opened.browser.targets().filter((target) => target.url().startsWith('blob:'))) {
      const worker = await target.createCDPSession();
      await worker.send('HeapProfiler.collectGarbage');
      const usage = await worker.send('Runtime.getHeapUsage');
      result.workersHeap += usage.usedSize + (usage.backingStorageSize || 0);
    }
    result.memory = renderersMemory(opened.browser);
    result.longest = await opened.page.evaluate(() => window.longestTask);
  } finally {
    await opened.close();
  }
  const out = join(work, 'out');
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out);
  result.nativeList = native(['-x', '-l', ...images], work);
  result.nativeSave = native(['-x', ...images], out);
  return result;
}

const runs = [];
for (let at = 0; at < rounds; ++at) {
  const run = await round();
  runs.push(run);
  console.log(`round ${at + 1}: open 500 ${run.open.toFixed(3)} s, floor ${run.openFloor.toFixed(3)} s; ` +
    `save 50 ${run.save.toFixed(3)} s, floor ${run.saveFloor.toFixed(3)} s; heap ${(run.heap / 1048576).toFixed(1)} MiB`);
}

const size = statSync(pagePath).size;
const mib = (bytes) => (bytes / (1024 * 1024)).toFixed(1);
const middle = (key) => median(runs.map((run) => run[key]));
const ratio = (key, floor) => median(runs.map((run) => run[key] / run[floor])).toFixed(2);
console.log('');
console.log(`open 500 full images  page ${middle('open').toFixed(3)} s, the browser reading the Files ${middle('openFloor').toFixed(3)} s: ${ratio('open', 'openFloor')} (target <= 1.5)`);
console.log(`save 50 as one .zip   page ${middle('save').toFixed(3)} s, the browser's part ${middle('saveFloor').toFixed(3)} s: ${ratio('save', 'saveFloor')} (target <= 1.3)`);
console.log(`  for scale           TEVIGRAB -x -l of the 50 ${middle('nativeList').toFixed(3)} s, -x ${middle('nativeSave').toFixed(3)} s`);
console.log(`500 full images open  JavaScript heap ${mib(middle('heap'))} MiB (target < 100), its workers' ${mib(middle('workersHeap'))} MiB; ` +
  `renderers' private memory ${mib(middle('memory'))} MiB; longest task ${Math.round(middle('longest'))} ms`);
console.log(`tevigrab.html         ${mib(size)} MiB (target <= 1.5)`);
