#!/usr/bin/env node
// Times the page in headless Chromium beside the native TEVIGRAB (its default jobs: one for
// each core) on the same 50 full images (317 files each filling the data area, each image's
// bytes its own), and measures it:
//   open     all 50 opened through the file picker until every image is shown, beside
//            TEVIGRAB -x -l of them, by a page loaded a second before, as a user's picking
//            takes longer than that, and by one just loaded, whose workers are still
//            starting                                                  (target <= 3)
//   save     everything saved as one .zip (stored), beside TEVIGRAB -x into a fresh
//            folder                                                   (target <= 1.5)
//   floor    what the browser itself takes of a save: reading the 50 images' File objects
//            in as many workers as there are cores, and saving a Blob of the .zip's size
//   heap     the page's JavaScript heap with 500 full images open      (target < 100 MiB),
//            the heaps of its workers, the private memory of the browser's renderers
//            (its own pages too), and the longest the page's own thread was busy meanwhile
//   size     build/web/tevigrab.html                                   (target <= 600 KiB)
// Each ratio is the median of the rounds' ratios; in each round the two run in turn, the
// page in a fresh browser. Needs the default and the web builds, and web/node_modules.
// Usage: node bench/web_bench.js [rounds, default 5]
import { spawnSync } from 'node:child_process';
import { linkSync, mkdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import {
  download, freshFolder, idleCount, makeVolume, openPage, pagePath, steadyBytes, tevigrab, waitUntilRead,
} from '../web/tests/support.mjs';

const rounds = Number(process.argv[2] || 5);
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

// Seconds the page takes to read paths through its picker until it shows every one.
async function pageOpens(opened, paths) {
  const idle = await idleCount(opened.page);
  const input = await opened.page.$('#pick-files');
  const started = process.hrtime.bigint();
  await input.uploadFile(...paths);
  await waitUntilRead(opened.page, paths.length, idle);
  return Number(process.hrtime.bigint() - started) / 1e9;
}

const settle = () => new Promise((resume) => setTimeout(resume, 1000));

// Seconds the browser takes for what any save of the .zip must do: read the images' File
// objects in as many workers as there are cores, and save a Blob of size bytes made before.
async function floorOf(opened, paths, size) {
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
  const reading = await opened.page.evaluate(async () => {
    const files = [...document.getElementById('floor-files').files];
    const started = performance.now();
    await Promise.all(window.floorWorkers.map((worker, index) => new Promise((done) => {
      worker.onmessage = done;
      worker.postMessage(files.filter((file, at) => at % window.floorWorkers.length === index));
    })));
    return (performance.now() - started) / 1000;
  });
  await opened.page.evaluate((bytes) => {
    window.floorBlob = new Blob([new Uint8Array(bytes)]);
  }, size);
  const started = process.hrtime.bigint();
  await opened.page.evaluate(() => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(window.floorBlob);
    link.download = 'floor.bin';
    link.click();
  });
  await download(opened, null, 'floor.bin');
  return { reading, saving: Number(process.hrtime.bigint() - started) / 1e9 };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const opens = [];
const freshOpens = [];
const saves = [];
const floors = [];
for (let round = 0; round < rounds; ++round) {
  const pageFirst = round % 2 === 0;
  const fresh = await openPage();
  try {
    const pageOpen = await pageOpens(fresh, images);
    const nativeOpen = native(['-x', '-l', ...images], work);
    freshOpens.push({ page: pageOpen, native: nativeOpen, ratio: pageOpen / nativeOpen });
  } finally {
    await fresh.close();
  }
  const opened = await openPage();
  try {
    await settle();
    let nativeOpen;
    if (!pageFirst) nativeOpen = native(['-x', '-l', ...images], work);
    const pageOpen = await pageOpens(opened, images);
    if (pageFirst) nativeOpen = native(['-x', '-l', ...images], work);
    opens.push({ page: pageOpen, native: nativeOpen, ratio: pageOpen / nativeOpen });

    const out = join(work, 'out');
    const freshOut = () => {
      rmSync(out, { recursive: true, force: true });
      mkdirSync(out);
    };
    let nativeSave;
    if (!pageFirst) {
      freshOut();
      nativeSave = native(['-x', ...images], out);
    }
    const started = process.hrtime.bigint();
    const zip = await download(opened, 'save-all', 'TEVIGRAB.zip');
    const pageSave = Number(process.hrtime.bigint() - started) / 1e9;
    if (pageFirst) {
      freshOut();
      nativeSave = native(['-x', ...images], out);
    }
    saves.push({ page: pageSave, native: nativeSave, ratio: pageSave / nativeSave });
    floors.push(await floorOf(opened, images, zip.length));
  } finally {
    await opened.close();
  }
  console.log(`round ${round + 1}: open ${opens.at(-1).page.toFixed(3)} s (just loaded ${freshOpens.at(-1).page.toFixed(3)} s) against ` +
    `${opens.at(-1).native.toFixed(3)} s, save ${saves.at(-1).page.toFixed(3)} s against ${saves.at(-1).native.toFixed(3)} s, ` +
    `floor ${floors.at(-1).reading.toFixed(3)} + ${floors.at(-1).saving.toFixed(3)} s`);
}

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

// The heaps of the page and of its workers, after a collection, with 500 images open; the
// renderers' memory; and the page's longest busy stretch.
const opened = await openPage();
let heap;
let workersHeap = 0;
let memory;
let longest;
let openMany;
try {
  await opened.page.evaluate(() => {
    window.longestTask = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
  await settle();
  openMany = await pageOpens(opened, manyImages);
  const session = await opened.page.createCDPSession();
  await session.send('HeapProfiler.collectGarbage');
  heap = (await session.send('Runtime.getHeapUsage')).usedSize;
  for (const target of opened.browser.targets().filter((target) => target.url().startsWith('blob:'))) {
    const worker = await target.createCDPSession();
    await worker.send('HeapProfiler.collectGarbage');
    const usage = await worker.send('Runtime.getHeapUsage');
    workersHeap += usage.usedSize + (usage.backingStorageSize || 0);
  }
  memory = renderersMemory(opened.browser);
  longest = await opened.page.evaluate(() => window.longestTask);
} finally {
  await opened.close();
}

const size = statSync(pagePath).size;
const mib = (bytes) => (bytes / (1024 * 1024)).toFixed(1);
const seconds = (runs, key) => median(runs.map((run) => run[key])).toFixed(3);
console.log('');
console.log(`open 50 full images   page ${seconds(opens, 'page')} s, -x -l ${seconds(opens, 'native')} s: ${median(opens.map((run) => run.ratio)).toFixed(2)} (target <= 3)`);
console.log(`  just loaded         page ${seconds(freshOpens, 'page')} s, -x -l ${seconds(freshOpens, 'native')} s: ${median(freshOpens.map((run) => run.ratio)).toFixed(2)}`);
console.log(`save all as one .zip  page ${seconds(saves, 'page')} s, -x ${seconds(saves, 'native')} s: ${median(saves.map((run) => run.ratio)).toFixed(2)} (target <= 1.5)`);
console.log(`  the browser's floor reading the Files ${seconds(floors, 'reading')} s + saving a Blob of the size ${seconds(floors, 'saving')} s`);
console.log(`500 full images open  in ${openMany.toFixed(1)} s; JavaScript heap ${mib(heap)} MiB (target < 100), its workers' ${mib(workersHeap)} MiB; ` +
  `renderers' private memory ${mib(memory)} MiB; longest task ${Math.round(longest)} ms`);
console.log(`tevigrab.html         ${(size / 1024).toFixed(0)} KiB (target <= 600)`);
