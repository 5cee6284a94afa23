#!/usr/bin/env node
// Times the page in headless Chromium beside the native TEVIGRAB on the same 50 full images
// (317 files each filling the data area, each image's bytes its own), and measures it:
//   open     all 50 opened through the file picker until every image is shown, beside
//            TEVIGRAB -x -l of them                                    (target <= 3)
//   save     everything saved as one .zip (stored), beside TEVIGRAB -x into a fresh
//            folder                                                   (target <= 1.5)
//   heap     the page's JavaScript heap with 500 full images open      (target < 100 MiB)
//            and the longest the page's own thread was busy meanwhile
//   size     build/web/tevigrab.html                                   (target <= 600 KiB)
// Each ratio is the median of the rounds' ratios; in each round the two run in turn, the
// page in a fresh browser. Needs the default and the web builds, and web/node_modules.
// Usage: node bench/web_bench.js [rounds, default 5]
import { spawnSync } from 'node:child_process';
import { linkSync, mkdirSync, rmSync, statSync } from 'node:fs';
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

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const opens = [];
const saves = [];
for (let round = 0; round < rounds; ++round) {
  const pageFirst = round % 2 === 0;
  const opened = await openPage();
  try {
    let nativeOpen;
    let pageOpen;
    if (!pageFirst) nativeOpen = native(['-x', '-l', ...images], work);
    pageOpen = await pageOpens(opened, images);
    if (pageFirst) nativeOpen = native(['-x', '-l', ...images], work);
    opens.push({ page: pageOpen, native: nativeOpen, ratio: pageOpen / nativeOpen });

    const out = join(work, 'out');
    const fresh = () => {
      rmSync(out, { recursive: true, force: true });
      mkdirSync(out);
    };
    let nativeSave;
    if (!pageFirst) {
      fresh();
      nativeSave = native(['-x', ...images], out);
    }
    const started = process.hrtime.bigint();
    await download(opened, 'save-all', 'TEVIGRAB.zip');
    const pageSave = Number(process.hrtime.bigint() - started) / 1e9;
    if (pageFirst) {
      fresh();
      nativeSave = native(['-x', ...images], out);
    }
    saves.push({ page: pageSave, native: nativeSave, ratio: pageSave / nativeSave });
  } finally {
    await opened.close();
  }
  console.log(`round ${round + 1}: open ${opens.at(-1).page.toFixed(3)} s against ${opens.at(-1).native.toFixed(3)} s, ` +
    `save ${saves.at(-1).page.toFixed(3)} s against ${saves.at(-1).native.toFixed(3)} s`);
}

// The heap with 500 images open, after a collection, and the page's longest busy stretch.
const opened = await openPage();
let heap;
let longest;
let openMany;
try {
  await opened.page.evaluate(() => {
    window.longestTask = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
  openMany = await pageOpens(opened, manyImages);
  const session = await opened.page.createCDPSession();
  await session.send('HeapProfiler.collectGarbage');
  heap = (await session.send('Runtime.getHeapUsage')).usedSize;
  longest = await opened.page.evaluate(() => window.longestTask);
} finally {
  await opened.close();
}

const size = statSync(pagePath).size;
const mib = (bytes) => (bytes / (1024 * 1024)).toFixed(1);
const openRatio = median(opens.map((run) => run.ratio));
const saveRatio = median(saves.map((run) => run.ratio));
console.log('');
console.log(`open 50 full images   page ${median(opens.map((run) => run.page)).toFixed(3)} s, -x -l ${median(opens.map((run) => run.native)).toFixed(3)} s: ${openRatio.toFixed(2)} (target <= 3)`);
console.log(`save all as one .zip  page ${median(saves.map((run) => run.page)).toFixed(3)} s, -x ${median(saves.map((run) => run.native)).toFixed(3)} s: ${saveRatio.toFixed(2)} (target <= 1.5)`);
console.log(`500 full images open  in ${openMany.toFixed(1)} s; JavaScript heap ${mib(heap)} MiB (target < 100); longest task ${Math.round(longest)} ms`);
console.log(`tevigrab.html         ${(size / 1024).toFixed(0)} KiB (target <= 600)`);
