// The page as a collection's window, in headless Chromium against the native TEVIGRAB: images
// of one name from different places all open, the very same file is not opened twice; a
// gzip image cut short is refused as the command refuses it; the table shows the answer to
// the last filter typed; the .zip's names and dates; the CSV's cells; the progress; the
// roles and keys of the table and the toolbar.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { gzipSync } from 'node:zlib';
import {
  checkedLines, download, extracted, freshFolder, idleCount, listingsOf, makeArchive, makeFixtures, makeVolume, openPage,
  pickImages, runTevigrab, steadyBytes, tableOf, unzipTree, waitUntilRead, zipEntries,
} from './support.mjs';

const folder = freshFolder('collection');
const images = makeFixtures(folder);
const [sample, full, twoDisks, damaged, brokenDirectory, truncated] = images;
const awkward = join(folder, 'awkward-names.d88');
after(() => rmSync(folder, { recursive: true, force: true }));

// The paths of the images the tree shows.
function shownPaths(page) {
  return page.$$eval('#tree [data-image]', (items) => items.map((item) => item.dataset.path));
}

// Gives the page a folder through its folder picker and waits until its count images are read.
async function pickFolder(page, path, count) {
  const idle = await idleCount(page);
  await (await page.$('#pick-folder')).uploadFile(path);
  await waitUntilRead(page, count, idle);
}

// The tree with the first part of each path renamed.
function renamedTop(tree, from, to) {
  return Object.fromEntries(Object.entries(tree).map(([path, bytes]) => [path.startsWith(`${from}/`) ? to + path.slice(from.length) : path, bytes]));
}

describe('images of one name', () => {
  let opened;
  const place = freshFolder('places');
  before(async () => {
    mkdirSync(join(place, 'Xanadu'));
    mkdirSync(join(place, 'ゲーム集'));
    copyFileSync(sample, join(place, 'Xanadu', 'Disk 1.d88'));
    copyFileSync(twoDisks, join(place, 'ゲーム集', 'Disk 1.d88'));
    opened = await openPage();
  });
  after(async () => {
    await opened.close();
    rmSync(place, { recursive: true, force: true });
  });

  test('two Disk 1.d88 of two folders both open, and both go into the .zip', async () => {
    await pickFolder(opened.page, join(place, 'Xanadu'), 1);
    await pickFolder(opened.page, join(place, 'ゲーム集'), 2);
    assert.deepEqual(await shownPaths(opened.page), ['Xanadu/Disk 1.d88', 'ゲーム集/Disk 1.d88']);
    assert.match(await opened.page.$eval('#status', (status) => status.textContent), /^2 images open$/);
    const unpacked = unzipTree(await download(opened, 'save-all', 'TEVIGRAB.zip'));
    assert.deepEqual(unpacked, extracted(['Xanadu', 'ゲーム集'], place));
    assert.ok('ゲーム集/Disk 1/disk1/SECOND.DOC' in unpacked);
  });

  test('a folder of no image says so in the words -x warns with, and opens nothing', async () => {
    const notes = join(place, 'Notes');
    mkdirSync(notes);
    try {
      writeFileSync(join(notes, 'readme.txt'), 'not an image\n');
      await (await opened.page.$('#pick-folder')).uploadFile(notes);
      await opened.page.waitForFunction(() => document.getElementById('status').textContent.includes('holds no image'));
      const status = await opened.page.$eval('#status', (shown) => shown.textContent);
      const native = runTevigrab(['-x', '-t', 'Notes'], place);
      assert.match(native.out + native.err, /warning: Notes holds no image \(\.d88, \.d77, \.88d\)/);
      assert.equal(status, '2 images open · Notes holds no image (.d88, .d77, .88d)');
      assert.equal((await shownPaths(opened.page)).length, 2);
    } finally {
      rmSync(notes, { recursive: true, force: true });
    }
  });

  test('picked without their folders, they are told apart by a number', async () => {
    const given = [join(place, 'Xanadu', 'Disk 1.d88'), join(place, 'ゲーム集', 'Disk 1.d88')];
    const idle = await idleCount(opened.page);
    await (await opened.page.$('#pick-files')).uploadFile(...given);
    await waitUntilRead(opened.page, 4, idle);
    assert.deepEqual((await shownPaths(opened.page)).slice(2), ['Disk 1.d88', 'Disk 1 (2).d88']);
    const fresh = await openPage();
    try {
      const idleFresh = await idleCount(fresh.page);
      await (await fresh.page.$('#pick-files')).uploadFile(...given);
      await waitUntilRead(fresh.page, 2, idleFresh);
      const unpacked = unzipTree(await download(fresh, 'save-all', 'TEVIGRAB.zip'));
      assert.deepEqual(unpacked, {
        ...extracted(['Xanadu/Disk 1.d88'], place),
        ...renamedTop(extracted(['ゲーム集/Disk 1.d88'], place), 'Disk 1', 'Disk 1 (2)'),
      });
    } finally {
      await fresh.close();
    }
  });

  test('the very same file given again is open already, and the page says so', async () => {
    const given = await opened.page.evaluate(() => Number(document.body.dataset.given || 0));
    await (await opened.page.$('#pick-files')).uploadFile(join(place, 'Xanadu', 'Disk 1.d88'));
    await opened.page.waitForFunction((before) => Number(document.body.dataset.given) > before, {}, given);
    assert.equal(await opened.page.$eval('#status', (status) => status.textContent), '4 images open · Disk 1.d88 is open already');
    assert.equal((await shownPaths(opened.page)).length, 4);
    // Another file of that name and size, dated otherwise, is another image.
    const other = freshFolder('other');
    try {
      copyFileSync(join(place, 'Xanadu', 'Disk 1.d88'), join(other, 'Disk 1.d88'));
      utimesSync(join(other, 'Disk 1.d88'), new Date(2001, 1, 3), new Date(2001, 1, 3));
      await (await opened.page.$('#pick-files')).uploadFile(join(other, 'Disk 1.d88'));
      await opened.page.waitForFunction(() => document.querySelectorAll('#tree [data-path="Disk 1 (3).d88"]').length > 0);
      assert.deepEqual((await shownPaths(opened.page)).slice(2), ['Disk 1.d88', 'Disk 1 (2).d88', 'Disk 1 (3).d88']);
    } finally {
      rmSync(other, { recursive: true, force: true });
    }
    assert.deepEqual(opened.errors, []);
  });
});

describe('the page reads and saves as the command does', () => {
  let opened;
  const cut = freshFolder('cut');
  const hostile = ['..\\evil.d88', 'C:evil.d88', 'a\\b.d88'];
  const made = new Date(2004, 5, 7, 8, 9, 10);
  before(async () => {
    const packed = gzipSync(readFileSync(sample));
    writeFileSync(join(cut, 'no-trailer.d88.gz'), packed.subarray(0, packed.length - 8));
    writeFileSync(join(cut, 'half.d88.gz'), packed.subarray(0, packed.length >> 1));
    // A wrong CRC-32: the bytes unpack whole, but not to what was packed.
    const wrong = Buffer.from(packed);
    wrong[wrong.length - 8] ^= 1;
    writeFileSync(join(cut, 'wrong-crc.d88.gz'), wrong);
    for (const name of hostile) copyFileSync(sample, join(cut, name));
    copyFileSync(awkward, join(cut, 'awkward-names.d88'));
    makeVolume(cut, 'formulas.d88', { '=1+1.CSV': 'a', '+SUM.BAS': 'b', '-NEG.BIN': 'c', '@AT.TXT': 'd', 'PLAIN.TXT': 'e' });
    for (const name of [...hostile, 'awkward-names.d88']) utimesSync(join(cut, name), made, made);
    opened = await openPage();
  });
  after(async () => {
    await opened.close();
    rmSync(cut, { recursive: true, force: true });
  });

  test('a gzip image cut short, or whose CRC-32 is wrong, is refused with the command\'s reason', async () => {
    const names = ['no-trailer.d88.gz', 'half.d88.gz', 'wrong-crc.d88.gz'];
    await pickImages(opened.page, names.map((name) => join(cut, name)));
    const native = runTevigrab(['-x', '-l', ...names], cut);
    for (const name of names) {
      const reason = `Can't open ${name}: its gzip data is damaged or cut short`;
      assert.ok((native.out + native.err).includes(`error: ${reason}`), name);
      const words = await opened.page.$eval(`#tree [data-image][data-path="${name}"]`, (item) => item.textContent);
      assert.ok(words.includes(reason), words);
    }
    const catalogue = (await download(opened, 'save-jsonl', 'catalogue.jsonl')).toString('utf8');
    const lines = (text) => text.trim().split('\n').map((line) => JSON.parse(line)).map((record) => ({ ...record, path: basename(record.path) }));
    assert.deepEqual(lines(catalogue), lines(runTevigrab(['--json', '-x', '-l', ...names], cut).out));
  });

  test('the .zip names . and .., one name twice and hostile image paths as -x writes them, safe for Windows', async () => {
    const given = [...hostile, 'awkward-names.d88'];
    const fresh = await openPage();
    try {
      await pickImages(fresh.page, given.map((name) => join(cut, name)));
      const zip = await download(fresh, 'save-all', 'TEVIGRAB.zip');
      // -x on Linux keeps \ and : in a folder's name; in a .zip they would be a path.
      const native = Object.fromEntries(Object.entries(extracted(given, cut)).map(([path, bytes]) => [path.replace(/[\\:]/g, '_'), bytes]));
      assert.deepEqual(unzipTree(zip), native);
      assert.ok('awkward-names/_' in native && 'awkward-names/__' in native && 'awkward-names/TWICE.BIN' in native);
      const entries = zipEntries(zip);
      assert.equal(new Set(entries.map((entry) => entry.name)).size, entries.length, 'one entry for each name');
      for (const { name, date } of entries) {
        assert.ok(name.split('/').every((part) => !/[\\:]/.test(part) && part !== '.' && part !== '..'), name);
        assert.equal(date.getTime(), made.getTime(), `${name} is dated as its image`);
      }
    } finally {
      await fresh.close();
    }
  });

  test('the CSV: formulas neutralised, every image\'s problem, protection, directory and free bytes, a byte-order mark', async () => {
    await pickImages(opened.page, [join(cut, 'formulas.d88'), twoDisks, brokenDirectory, truncated]);
    const bytes = await download(opened, 'save-csv', 'catalogue.csv');
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const [header, ...rows] = parseCsv(bytes.toString('utf8').slice(1));
    const records = rows.map((row) => Object.fromEntries(header.map((name, at) => [name, row[at]])));
    const names = records.filter((record) => record.image === 'formulas.d88' && record.type === 'file').map((record) => record.name);
    assert.deepEqual(names, ["'=1+1.CSV", "'+SUM.BAS", "'-NEG.BIN", "'@AT.TXT", 'PLAIN.TXT']);
    const native = runTevigrab(['--json', '-x', '-l', ...[twoDisks, brokenDirectory, truncated].map((path) => basename(path))], folder)
      .out.trim().split('\n').map((line) => JSON.parse(line));
    const problem = native.find((record) => record.type === 'image' && record.problem);
    assert.equal(records.find((record) => record.type === 'image' && record.image === basename(problem.path)).problem, problem.problem);
    const disk = (image, number) => records.find((record) => record.type === 'disk' && record.image === image && record.disk === number);
    assert.equal(disk('broken-directory.d88', '0').directory_complete, 'false');
    assert.equal(disk('two-disks.d88', '0').directory_complete, 'true');
    assert.equal(disk('two-disks.d88', '1').write_protected, 'true');
    assert.equal(disk('two-disks.d88', '0').write_protected, 'false');
    const nativeDisk = native.find((record) => record.type === 'disk' && record.image === 'two-disks.d88' && record.disk === 0);
    assert.equal(disk('two-disks.d88', '0').free_bytes, String(nativeDisk.free_bytes));
    assert.equal(disk('broken-directory.d88', '0').free_bytes, '');
  });

  test('an extension given with a dot is explained, as the command refuses it', async () => {
    await tableOf(opened.page, 'formulas.d88', 0);
    await opened.page.type('#filter-extension', '.TXT');
    await opened.page.waitForFunction(() => document.getElementById('filter-count').textContent.includes('without a dot'));
    const native = runTevigrab(['-x', '-e', '.TXT', 'formulas.d88'], cut);
    assert.match(native.out + native.err, /error: \.TXT: give the extension without a dot/);
    assert.equal(await opened.page.$eval('#filter-count', (count) => count.textContent), '.TXT: give the extension without a dot (TXT)');
    assert.equal(await opened.page.$eval('#filter-extension', (box) => box.getAttribute('aria-invalid')), 'true');
    assert.equal(await opened.page.$$eval('#files tbody tr', (rows) => rows.length), 0);
    await opened.page.$eval('#filter-extension', (box) => { box.value = ''; box.dispatchEvent(new Event('input')); });
  });

  test('each save has a name of its own', async () => {
    await tableOf(opened.page, 'two-disks.d88', 1);
    await download(opened, 'save-disk', 'two-disks disk1.zip');
    await download(opened, 'save-image', 'two-disks.zip');
  });
});

// The rows of CSV text (RFC 4180), each a list of its fields.
function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  for (let at = 0; at < text.length; ++at) {
    const c = text[at];
    if (quoted) {
      if (c === '"' && text[at + 1] === '"') field += text[++at];
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      row.push(field);
      field = '';
    } else if (c === '\r' && text[at + 1] === '\n') {
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
      ++at;
    } else {
      field += c;
    }
  }
  return rows;
}

describe('the table, the progress and the keys', () => {
  let opened;
  before(async () => {
    opened = await openPage();
  });
  after(() => opened.close());

  test('quick typing in the filter ends with the rows of the last pattern, every time', async () => {
    await pickImages(opened.page, [full]);
    await tableOf(opened.page, 'full.d88', 0);
    const native = Object.values(listingsOf(runTevigrab(['-x', '-l', '-m', 'F31*', 'full.d88'], folder).out))[0]
      .map((line) => line.split(' ')[1]);
    assert.equal(native.length, 7);
    for (let round = 0; round < 10; ++round) {
      await opened.page.type('#filter-pattern', 'F31*');
      // Every answer asked for has come, the stale ones too.
      await opened.page.waitForFunction(() => {
        const table = document.getElementById('files');
        return table.dataset.asked === table.dataset.heard && table.dataset.filter === '|F31*';
      }, { timeout: 30000 });
      const shown = await opened.page.$$eval('#files tbody tr', (lines) => lines.map((line) => line.cells[2].textContent));
      assert.deepEqual(shown, native, `round ${round}`);
      await opened.page.$eval('#filter-pattern', (box) => { box.value = ''; box.dispatchEvent(new Event('input')); });
    }
  });

  test('the progress counts the images read, and only grows', async () => {
    const many = freshFolder('many');
    try {
      const root = join(many, 'many');
      mkdirSync(root);
      for (let i = 0; i < 60; ++i) copyFileSync(images[i % 2], join(root, `${String(i).padStart(2, '0')}.d88`));
      await opened.page.evaluate(() => {
        window.statusSeen = [];
        new MutationObserver(() => window.statusSeen.push(document.getElementById('status').textContent))
          .observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
      });
      await pickFolder(opened.page, root, 61);
      const seen = await opened.page.evaluate(() => window.statusSeen);
      const counts = seen.map((words) => /^(\d+) of (\d+) images read/.exec(words)).filter(Boolean).map((match) => [Number(match[1]), Number(match[2])]);
      assert.ok(counts.length > 0, seen.join('\n'));
      for (let at = 1; at < counts.length; ++at) assert.ok(counts[at][0] >= counts[at - 1][0], `${counts[at - 1]} then ${counts[at]}`);
      assert.ok(counts.every(([, of]) => of === 60), seen.join('\n'));
      assert.equal(seen.at(-1), '61 images open');
    } finally {
      rmSync(many, { recursive: true, force: true });
    }
  });

  test('the table is a grid of selectable rows, the toolbar moves with the arrow keys, the keys are shown', async () => {
    await tableOf(opened.page, 'full.d88', 0);
    const grid = await opened.page.$eval('#files', (table) => [table.getAttribute('role'), table.getAttribute('aria-multiselectable')]);
    assert.deepEqual(grid, ['grid', 'true']);
    const computed = await opened.page.evaluate(async () => {
      const row = document.querySelector('#files tbody tr');
      return [row.getAttribute('aria-selected'), row.getAttribute('aria-keyshortcuts')];
    });
    assert.deepEqual(computed, ['false', 'Space Enter S']);
    assert.match(await opened.page.$eval('#table-keys', (keys) => keys.offsetParent !== null && keys.textContent), /Space select.*Enter view.*S save/);
    await opened.page.focus('#pick-files');
    const focused = () => opened.page.evaluate(() => document.activeElement.id);
    await opened.page.keyboard.press('ArrowRight');
    assert.equal(await focused(), 'pick-folder');
    await opened.page.keyboard.press('End');
    assert.equal(await focused(), 'close-all');
    await opened.page.keyboard.press('ArrowRight');
    assert.equal(await focused(), 'pick-files');
    await opened.page.keyboard.press('ArrowLeft');
    assert.equal(await focused(), 'close-all');
    const stops = await opened.page.$$eval('[role="toolbar"] input, [role="toolbar"] button', (items) => items.filter((item) => item.tabIndex === 0).map((item) => item.id));
    assert.deepEqual(stops, ['close-all']);
    assert.deepEqual(opened.errors, []);
  });
});

describe('the layout', () => {
  let opened;
  before(async () => {
    opened = await openPage();
  });
  after(() => opened.close());

  // What the window shows: whether anything scrolls sideways, where the first Save button
  // ends, and how many rows the table shows whole.
  const measure = (page) => page.evaluate(() => {
    const root = document.documentElement;
    const frame = document.querySelector('.table-frame');
    const box = frame.getBoundingClientRect();
    const head = document.querySelector('#files thead').getBoundingClientRect();
    const rows = [...document.querySelectorAll('#files tbody tr')].filter((row) => {
      const at = row.getBoundingClientRect();
      return at.top >= head.bottom - 1 && at.bottom <= box.bottom + 1;
    });
    const save = document.querySelector('#files tbody td.save button');
    return {
      sideways: root.scrollWidth > root.clientWidth || frame.scrollWidth > frame.clientWidth,
      downwards: root.scrollHeight > root.clientHeight,
      saveRight: save ? save.getBoundingClientRect().right : null,
      width: window.innerWidth,
      rows: rows.length,
    };
  });

  test('the window from 800x600 to 4K: nothing scrolls sideways, the Save column shows, the table takes the height', async () => {
    const sizes = [[800, 600, 6], [1366, 768, 10], [1920, 1080, 20], [3840, 2160, 40]];
    for (const [width, height] of sizes) {
      await opened.page.setViewport({ width, height });
      const empty = await measure(opened.page);
      assert.deepEqual([empty.sideways, empty.downwards], [false, false], `${width}x${height}, empty`);
    }
    await pickImages(opened.page, images);
    for (const [width, height, rows] of sizes) {
      await opened.page.setViewport({ width, height });
      await tableOf(opened.page, 'full.d88', 0);
      const shown = await measure(opened.page);
      assert.equal(shown.sideways, false, `${width}x${height}`);
      assert.equal(shown.downwards, false, `${width}x${height}`);
      assert.ok(shown.saveRight <= shown.width, `${width}x${height}: the Save button ends at ${shown.saveRight}`);
      assert.ok(shown.rows >= rows, `${width}x${height}: ${shown.rows} rows`);
      // A file chosen shares the height with its bytes; the table still shows rows.
      await opened.page.click('#files tbody tr[data-number="1"] td.name');
      await opened.page.waitForFunction(() => document.getElementById('hex').textContent.startsWith('00000000'));
      const viewing = await measure(opened.page);
      assert.equal(viewing.sideways, false, `${width}x${height}, viewing`);
      assert.ok(viewing.rows >= 3, `${width}x${height}, viewing: ${viewing.rows} rows`);
    }
  });

  test('nothing moves when a disk\'s table comes, nor when a sector of the map is named', async () => {
    for (const [width, height] of [[800, 600], [1366, 768]]) {
      await opened.page.setViewport({ width, height });
      for (const path of ['no-volume.d88', 'sample.d88', 'full.d88', 'damaged.d88']) {
        // Where the table stands as soon as the disk is chosen, before its answer can come.
        const asked = await opened.page.evaluate((wanted) => {
          const answers = Number(document.getElementById('files').dataset.answers || 0);
          document.querySelector(`#tree [data-path="${wanted}"][data-disk="0"]`).click();
          return { answers, top: document.getElementById('files').getBoundingClientRect().top };
        }, path);
        await opened.page.waitForFunction((before) => Number(document.getElementById('files').dataset.answers) > before, {}, asked.answers);
        const top = () => opened.page.$eval('#files', (table) => table.getBoundingClientRect().top);
        assert.equal(await top(), asked.top, `${width}x${height}: ${path}'s table came`);
        if (path === 'no-volume.d88') continue;
        await opened.page.mouse.move(0, 0);
        await opened.page.hover('#map .cell[data-track="1"][data-sector="1"]');
        assert.notEqual(await opened.page.$eval('#map-info', (info) => info.textContent), '');
        assert.equal(await top(), asked.top, `${width}x${height}: a sector of ${path} named`);
      }
    }
  });
});

describe('the collection as a tree, damage you can see', () => {
  let opened;
  const place = freshFolder('tree');
  const root = join(place, 'coll');
  before(async () => {
    mkdirSync(join(root, 'Xanadu'), { recursive: true });
    mkdirSync(join(root, 'ゲーム集'));
    copyFileSync(sample, join(root, 'Xanadu', 'Disk 1.d88'));
    copyFileSync(damaged, join(root, 'Xanadu', 'Disk 2.d88'));
    copyFileSync(twoDisks, join(root, 'ゲーム集', 'Disk 1.d88'));
    copyFileSync(truncated, join(root, 'ゲーム集', 'truncated.d88'));
    const packed = gzipSync(readFileSync(sample));
    writeFileSync(join(place, 'cut.d88.gz'), packed.subarray(0, packed.length - 8));
    opened = await openPage();
    await pickFolder(opened.page, root, 4);
    await pickImages(opened.page, [join(place, 'cut.d88.gz'), join(folder, 'no-volume.d88'), brokenDirectory]);
  });
  after(async () => {
    await opened.close();
    rmSync(place, { recursive: true, force: true });
  });

  const marksOf = (path, disk) => opened.page.$eval(
    disk === undefined ? `#tree [data-image][data-path="${path}"]` : `#tree [data-path="${path}"][data-disk="${disk}"]`,
    (item) => ({ kinds: item.dataset.marks, label: item.getAttribute('aria-label'), titles: [...item.querySelector(':scope > .row').querySelectorAll('.mark')].map((mark) => mark.title) }));

  test('images in the folders they came from, each folder with its counts', async () => {
    const folders = await opened.page.$$eval('#tree [data-folder]', (items) => items.map((item) => [item.dataset.folder, item.querySelector(':scope > .row > .counts').textContent]));
    assert.deepEqual(folders, [
      ['coll', '4 images · 5 disks · 2 with problems'],
      ['coll/Xanadu', '2 images · 2 disks · 1 with problems'],
      ['coll/ゲーム集', '2 images · 3 disks · 1 with problems'],
    ]);
    const levels = await opened.page.$$eval('#tree [role="treeitem"]', (items) => items.map((item) => [item.dataset.folder || item.dataset.path, item.dataset.disk ?? null, item.getAttribute('aria-level')]));
    assert.deepEqual(levels.slice(0, 4), [['coll', null, '1'], ['coll/Xanadu', null, '2'], ['coll/Xanadu/Disk 1.d88', null, '3'], ['coll/Xanadu/Disk 1.d88', '0', '4']]);
  });

  test('marks for damaged, incomplete, unreadable and volume-less images, with the reasons the command gives', async () => {
    const native = runTevigrab(['-x', '-l', 'damaged.d88', 'truncated.d88', 'broken-directory.d88'], folder).out;
    assert.match(native, /the directory comes from sectors the image marks as damaged \(status F0\)/);
    const damagedMarks = await marksOf('coll/Xanadu/Disk 2.d88');
    assert.equal(damagedMarks.kinds, 'damaged incomplete');
    assert.match(damagedMarks.titles[0], /^damaged: the directory comes from damaged sectors \(status F0\); 1 file has damaged bytes$/);
    assert.match(damagedMarks.label, /damaged: .*status F0.*; incomplete: 1 file lacks bytes that could not be read/);
    assert.equal((await marksOf('coll/Xanadu/Disk 2.d88', 0)).kinds, 'damaged incomplete');
    assert.equal((await marksOf('coll/Xanadu/Disk 1.d88')).kinds, '');
    const truncatedMarks = await marksOf('coll/ゲーム集/truncated.d88');
    assert.equal(truncatedMarks.kinds, 'incomplete');
    assert.match(truncatedMarks.titles[0], /the disk size field is larger than the file; 2 files lack bytes/);
    assert.equal((await marksOf('broken-directory.d88')).kinds, 'incomplete');
    assert.match((await marksOf('broken-directory.d88', 0)).titles[0], /the directory could not be read to its end/);
    const cut = await marksOf('cut.d88.gz');
    assert.equal(cut.kinds, 'unreadable');
    assert.match(cut.titles[0], /its gzip data is damaged or cut short/);
    const none = await marksOf('no-volume.d88');
    assert.equal(none.kinds, 'no-volume');
    // Screen readers get the words, not only the symbols.
    const hidden = await opened.page.$eval('#tree [data-image][data-path="no-volume.d88"] .mark .visually-hidden', (words) => words.textContent);
    assert.match(hidden, /no volume: /);
  });

  test('the hex view marks the damaged and unread bytes the command counts, and goes from one to the next', async () => {
    const catalogue = runTevigrab(['--json', '-x', '-l', 'damaged.d88'], folder).out.trim().split('\n').map((line) => JSON.parse(line));
    await tableOf(opened.page, 'coll/Xanadu/Disk 2.d88', 0);
    for (const file of catalogue.filter((record) => record.type === 'file')) {
      await opened.page.click(`#files tbody tr[data-number="${file.number}"] td.name`);
      await opened.page.waitForFunction((name) => document.getElementById('viewer-title').textContent.startsWith(name) &&
        document.getElementById('hex').textContent.startsWith('00000000'), {}, file.name);
      const marked = await opened.page.$eval('#hex', (hex) => Object.fromEntries(['damaged', 'unread'].map((kind) =>
        [kind, [...hex.querySelectorAll(`.byte-${kind}`)].reduce((sum, run) => sum + (run.textContent.length + 1) / 3, 0)])));
      assert.deepEqual(marked, { damaged: file.damaged_bytes, unread: file.unread_bytes }, file.name);
      const legend = await opened.page.$eval('#hex-marks', (marks) => !marks.hidden);
      assert.equal(legend, file.damaged_bytes + file.unread_bytes > 0, file.name);
      if (file.damaged_bytes > 0) {
        await opened.page.click('#hex-next');
        assert.match(await opened.page.$eval('#hex .current', (run) => run.className), /byte-damaged/);
      }
    }
  });

  test('the map colours each sector as the walk read it, names it on hover and chooses its file on a click', async () => {
    for (const [path, name] of [['coll/Xanadu/Disk 2.d88', 'damaged.d88'], ['coll/ゲーム集/truncated.d88', 'truncated.d88'], ['broken-directory.d88', 'broken-directory.d88']]) {
      await tableOf(opened.page, path, 0);
      await opened.page.waitForFunction(() => document.querySelectorAll('#map .cell').length === 154 * 9);
      const kinds = await opened.page.$$eval('#map .cell', (cells) => Object.fromEntries(cells.map((cell) => [`${cell.dataset.track}/${cell.dataset.sector}`, cell.className.split(' ')[1]])));
      const dataKind = (index) => kinds[`${1 + Math.floor(index / 9)}/${1 + (index % 9)}`];
      const records = runTevigrab(['--json', '-x', '-l', name], folder).out.trim().split('\n').map((line) => JSON.parse(line));
      for (const file of records.filter((record) => record.type === 'file')) {
        const inRange = [];
        for (let sector = Math.floor(file.start / 1024); sector <= Math.floor((file.end - 1) / 1024) && sector < 153 * 9; ++sector) inRange.push(dataKind(sector));
        const beyond = Math.ceil(file.end / 1024) > 153 * 9;
        assert.equal(inRange.includes('damaged'), file.damaged_bytes > 0, `${name} ${file.name}: ${inRange}`);
        assert.equal(inRange.includes('missing') || inRange.includes('short') || beyond, file.unread_bytes > 0, `${name} ${file.name}: ${inRange}`);
        assert.ok(inRange.every((kind) => ['file', 'damaged', 'missing', 'short'].includes(kind)), `${name} ${file.name}`);
      }
      const disk = records.find((record) => record.type === 'disk');
      const system = [5, 6, 7, 8, 9].map((sector) => kinds[`0/${sector}`]);
      if (name === 'damaged.d88') assert.deepEqual(system, ['damaged', 'system', 'system', 'system', 'system']);
      if (name === 'broken-directory.d88') {
        assert.equal(disk.directory_complete, false);
        assert.deepEqual(system, ['system', 'missing', 'system', 'system', 'system']);
      }
      assert.deepEqual([1, 2, 3, 4].map((sector) => kinds[`0/${sector}`]), ['outside', 'outside', 'outside', 'outside']);
    }
    // The damaged sector of damaged.d88's second file, hovered and clicked.
    await tableOf(opened.page, 'coll/Xanadu/Disk 2.d88', 0);
    await opened.page.waitForFunction(() => document.querySelectorAll('#map .cell').length === 154 * 9);
    await opened.page.hover('#map .cell[data-track="1"][data-sector="6"]');
    assert.equal(await opened.page.$eval('#map-info', (info) => info.textContent), 'Track 1, sector 6: damaged (status B0) · FILE02.BIN');
    await opened.page.click('#map .cell[data-track="1"][data-sector="3"]');
    await opened.page.waitForFunction(() => document.getElementById('viewer-title').textContent.startsWith('FILE01.BIN'));
    assert.equal(await opened.page.$eval('#map .cell[data-track="1"][data-sector="3"]', (cell) => cell.classList.contains('chosen')), true);
  });

  test('the map is one stop of the Tab key, a grid the arrow keys go over, naming each sector as hover does; Enter chooses its file', async () => {
    const { page } = opened;
    await tableOf(page, 'coll/Xanadu/Disk 2.d88', 0);
    // A grid of 9 rows of sectors, each of the 154 tracks' cells, as screen readers get it.
    const grid = await page.accessibility.snapshot({ root: await page.$('#map'), interestingOnly: false });
    assert.equal(grid.role, 'grid');
    assert.match(grid.name, /^Map of the disk, 154 tracks of 9 sectors: /);
    assert.deepEqual(grid.children.map((row) => [row.role, row.children.length, row.children.every((cell) => cell.role === 'gridcell')]),
      Array(9).fill(['row', 154, true]));
    assert.equal(await page.$$eval('#map [tabindex="0"]', (cells) => cells.length), 1);
    // Where the focus is: its track and sector, its name, and what the line under the map says.
    const focused = () => page.evaluate(() => {
      const cell = document.activeElement;
      return [`${cell.dataset.track}/${cell.dataset.sector}`, cell.getAttribute('aria-label'), document.getElementById('map-info').textContent];
    });
    await page.focus('#map [tabindex="0"]');
    const keys = async (...names) => {
      for (const name of names) {
        if (name.startsWith('Control+')) {
          await page.keyboard.down('Control');
          await page.keyboard.press(name.slice(8));
          await page.keyboard.up('Control');
        } else {
          await page.keyboard.press(name);
        }
      }
      return (await focused())[0];
    };
    assert.equal(await keys('Control+Home'), '0/1');
    assert.equal(await keys('ArrowUp', 'ArrowLeft'), '0/1', 'the map\'s edges hold the focus');
    const damagedWords = 'Track 1, sector 6: damaged (status B0) · FILE02.BIN';
    assert.equal(await keys('ArrowRight', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown'), '1/6');
    assert.deepEqual(await focused(), ['1/6', damagedWords, damagedWords]);
    assert.equal(await keys('End', 'ArrowRight'), '153/6');
    assert.equal(await keys('Home'), '0/6');
    assert.equal(await keys('Control+End'), '153/9');
    assert.equal(await keys('ArrowDown', 'ArrowRight'), '153/9');
    assert.equal(await keys('Control+Home', 'ArrowRight', 'ArrowDown', 'ArrowDown'), '1/3');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('viewer-title').textContent.startsWith('FILE01.BIN'));
    assert.equal((await focused())[0], '1/3', 'the keyboard stays on the map');
    assert.equal(await page.$eval('#map .cell[data-track="1"][data-sector="3"]', (cell) => cell.classList.contains('chosen')), true);
    // Tab leaves the map at once; Shift+Tab comes back to the sector last gone to.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.getElementById('map').contains(document.activeElement)), false);
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal((await focused())[0], '1/3');
  });

  test('images and folders close, one or all', async () => {
    await opened.page.click('#tree [data-folder="coll/Xanadu"] > .row > button.close');
    assert.deepEqual(await shownPaths(opened.page), ['coll/ゲーム集/Disk 1.d88', 'coll/ゲーム集/truncated.d88', 'cut.d88.gz', 'no-volume.d88', 'broken-directory.d88']);
    assert.equal(await opened.page.$eval('#tree [data-folder="coll"] .counts', (counts) => counts.textContent), '2 images · 3 disks · 1 with problems');
    await opened.page.focus('#tree [data-image][data-path="cut.d88.gz"]');
    await opened.page.keyboard.press('Delete');
    assert.deepEqual((await shownPaths(opened.page)).slice(2), ['no-volume.d88', 'broken-directory.d88']);
    assert.equal(await opened.page.$eval('#status', (status) => status.textContent), '4 images open');
    const unpacked = unzipTree(await download(opened, 'save-all', 'TEVIGRAB.zip'));
    assert.ok(!Object.keys(unpacked).some((path) => path.startsWith('coll/Xanadu/')), Object.keys(unpacked).join(' '));
    assert.ok('coll/ゲーム集/Disk 1/disk1/SECOND.DOC' in unpacked);
    await opened.page.click('#close-all');
    assert.deepEqual(await shownPaths(opened.page), []);
    assert.equal(await opened.page.$$eval('#tree [role="treeitem"]', (items) => items.length), 0);
    assert.equal(await opened.page.$eval('#status', (status) => status.textContent), '');
    assert.equal(await opened.page.$eval('#disk-title', (title) => title.textContent), 'No disk chosen');
    // A closed image opened again is read again.
    await pickImages(opened.page, [brokenDirectory]);
    assert.deepEqual(await shownPaths(opened.page), ['broken-directory.d88']);
    assert.deepEqual(opened.errors, []);
  });
});

describe('the check of everything', () => {
  let opened;
  const cut = freshFolder('check');
  // Images of every kind of problem, gzip data cut short and with bytes after it that begin
  // no gzip data, and archives: one that holds no image, one of no bytes at all (and one
  // compressed), one of a kind the command does not read, one whose member is encrypted,
  // one with a damaged image beside an archive inside it (with an image cut short, one with
  // bytes left aside, an archive that holds no image and one of no bytes).
  const names = ['damaged.d88', 'truncated.d88', 'broken-directory.d88', 'no-volume.d88', 'two-disks.d88', 'sample.d88',
    'random.d88', 'empty.d88', 'padded.d88.gz'];
  before(async () => {
    for (const name of names) copyFileSync(join(folder, name), join(cut, name));
    const packed = gzipSync(readFileSync(sample));
    writeFileSync(join(cut, 'cut.d88.gz'), packed.subarray(0, packed.length - 8));
    writeFileSync(join(cut, 'readme.txt'), 'not an image\n');
    const none = makeArchive('zip', join(cut, 'none.zip'), { 'readme.txt': join(cut, 'readme.txt') });
    writeFileSync(join(cut, 'zero.zip'), new Uint8Array(0));
    writeFileSync(join(cut, 'nothing.tar.gz'), gzipSync(new Uint8Array(0)));
    // An ar archive, which the command does not read, named as a tar archive.
    const image = readFileSync(damaged);
    const arHeader = ['a.d88/'.padEnd(16), '0'.padEnd(12), '0'.padEnd(6), '0'.padEnd(6), '644'.padEnd(8),
      String(image.length).padEnd(10), '`\n'].join('');
    writeFileSync(join(cut, 'ar.tar'), Buffer.concat([Buffer.from(`!<arch>\n${arHeader}`), image, Buffer.alloc(image.length % 2)]));
    const inner = makeArchive('zip', join(cut, 'inner.zip'), {
      'cut.d88.gz': join(cut, 'cut.d88.gz'), 'padded.d88.gz': join(cut, 'padded.d88.gz'), 'none.zip': none,
      'zero.tar': join(cut, 'zero.zip'),
    });
    makeArchive('zip', join(cut, 'set.zip'), { 'Xanadu/Disk 1.d88': damaged, 'more/inner.zip': inner });
    rmSync(inner);
    makeArchive('zip-encrypted', join(cut, 'encrypted.zip'), { 'Disk 1.d88': sample, 'Disk 2.d88': twoDisks });
    // A file named in Shift_JIS (テスト.BIN), the image cut short in it.
    const kana = readFileSync(makeVolume(cut, 'kana.d88', { 'TESUTO.BIN': steadyBytes(40000, 7) }));
    kana.set([0x83, 0x65, 0x83, 0x58, 0x83, 0x67], kana.indexOf('TESUTO'));
    writeFileSync(join(cut, 'kana.d88'), kana.subarray(0, 40000));
    names.splice(6, 0, 'cut.d88.gz', 'none.zip', 'zero.zip', 'nothing.tar.gz', 'ar.tar', 'set.zip', 'encrypted.zip', 'kana.d88');
    opened = await openPage();
    const idle = await idleCount(opened.page);
    await (await opened.page.$('#pick-files')).uploadFile(...names.map((name) => join(cut, name)));
    await opened.page.waitForFunction((read) => Number(document.body.dataset.idle || 0) > read, { timeout: 120000 }, idle);
  });
  after(async () => {
    await opened.close();
    rmSync(cut, { recursive: true, force: true });
  });

  test('lists every problem as -x -t does, each line leading to its image and file', async () => {
    await opened.page.click('#check-all');
    await opened.page.waitForFunction(() => Number(document.getElementById('problems').dataset.checked) > 0);
    const shown = await opened.page.$$eval('#problems button', (lines) => lines.map((line) => line.textContent));
    // Names are read as -j reads them until the switch says otherwise.
    assert.deepEqual(shown, checkedLines(runTevigrab(['-x', '-t', '-j', ...names], cut)));
    assert.ok(shown.some((line) => line.startsWith('warning: kana.d88: テスト.BIN: ')), shown.join('\n'));
    for (const words of ['Can\'t open cut.d88.gz: its gzip data is damaged or cut short',
      'set.zip: more/inner.zip: padded.d88.gz: what follows its gzip data is no gzip data',
      'warning: none.zip holds no image (.d88, .d77, .88d)', 'encrypted.zip: Disk 1.d88: it is encrypted',
      'error: zero.zip: not an archive TEVIGRAB reads, or damaged', 'set.zip: more/inner.zip: zero.tar: not an archive',
      'error: nothing.tar.gz: not an archive', 'error: ar.tar: not an archive']) {
      assert.ok(shown.some((line) => line.includes(words)), words);
    }
    const line = shown.findIndex((words) => words.startsWith('warning: damaged.d88: FILE03.BIN: '));
    await opened.page.click(`#problems li:nth-child(${line + 1}) button`);
    await opened.page.waitForFunction(() => document.getElementById('viewer-title').textContent.startsWith('FILE03.BIN'));
    assert.equal(await opened.page.$eval('#files', (table) => table.dataset.shows), 'damaged.d88#0');
    assert.equal(await opened.page.$eval('#report', (report) => report.hidden), true);
    // The line of an archive that holds no image leads to it in the tree.
    await opened.page.click('#check-all');
    await opened.page.waitForFunction((count) => Number(document.getElementById('problems').dataset.checked) > count, {}, 1);
    await opened.page.click(`#problems li:nth-child(${shown.indexOf('warning: none.zip holds no image (.d88, .d77, .88d)') + 1}) button`);
    assert.equal(await opened.page.evaluate(() => document.activeElement.dataset.path), 'none.zip');
    // With the names as stored, the lines are those of -x -t without -j.
    const idle = await idleCount(opened.page);
    await opened.page.click('#japanese');
    await opened.page.waitForFunction((read) => Number(document.body.dataset.idle || 0) > read, { timeout: 120000 }, idle);
    await opened.page.click('#check-all');
    await opened.page.waitForFunction((count) => Number(document.getElementById('problems').dataset.checked) > count, {}, 2);
    const stored = await opened.page.$$eval('#problems button', (lines) => lines.map((line) => line.textContent));
    assert.deepEqual(stored, checkedLines(runTevigrab(['-x', '-t', ...names], cut)));
    assert.ok(!stored.some((line) => line.includes('テスト')), stored.join('\n'));
  });

  test('finds the files of every image that a pattern takes, as -m takes them, each leading to its file', async () => {
    // Used while the check runs: the problems, listed when it ends, come after the search and
    // what it found, and move neither.
    const asked = await opened.page.evaluate(() => {
      const checked = Number(document.getElementById('problems').dataset.checked);
      document.getElementById('check-all').click();
      return { checked, top: document.getElementById('search').getBoundingClientRect().top };
    });
    await opened.page.type('#search-pattern', 'f*[24].*');
    await opened.page.keyboard.press('Enter');
    await opened.page.waitForFunction(() => document.getElementById('found').dataset.pattern === 'f*[24].*');
    const foundTop = await opened.page.$eval('#found', (list) => list.getBoundingClientRect().top);
    await opened.page.waitForFunction((before) => Number(document.getElementById('problems').dataset.checked) > before, {}, asked.checked);
    assert.deepEqual(await opened.page.evaluate(() => ['search', 'found'].map((id) => document.getElementById(id).getBoundingClientRect().top)),
      [asked.top, foundTop]);
    const found = await opened.page.$$eval('#found button', (lines) => lines.map((line) => line.textContent));
    const listings = listingsOf(runTevigrab(['-x', '-l', '-m', 'f*[24].*', ...names], cut).out);
    const expected = Object.entries(listings).flatMap(([heading, lines]) =>
      lines.filter((line) => /^\d{3} /.test(line)).map((line) => `${heading}: ${line.split(/ +/)[1]}`));
    assert.deepEqual(found, expected);
    assert.ok(found.includes('two-disks.d88 disk 0: FILE02.BIN'), found.join('\n'));
    await opened.page.click(`#found li:nth-child(${found.indexOf('two-disks.d88 disk 0: FILE02.BIN') + 1}) button`);
    await opened.page.waitForFunction(() => document.getElementById('viewer-title').textContent.startsWith('FILE02.BIN'));
    assert.equal(await opened.page.$eval('#files', (table) => table.dataset.shows), 'two-disks.d88#0');
    assert.deepEqual(opened.errors, []);
  });
});
