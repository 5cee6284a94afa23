// The page in headless Chromium against the native TEVIGRAB of the same images: its tables
// against -x -l, its .zip against the tree -x writes, its JSON Lines against --json -x -l;
// opening by picker, folder and drop; the filter, the names switch, the hex view, the keys;
// and no request beyond the page itself, from file:// and from a local web server.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdirSync, readFileSync, rmSync, copyFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import {
  disksInTree, download, freshFolder, idleCount, listingsOf, makeFixtures, makeVolume, openPage, pagePath, pickImages,
  runTevigrab, steadyBytes, tableOf, treeOf, unzipTree, waitUntilRead,
} from './support.mjs';

const folder = freshFolder('fixtures');
const images = makeFixtures(folder);
const names = images.map((path) => basename(path));
after(() => rmSync(folder, { recursive: true, force: true }));

// The page's rows of a disk as the listing lines TEVIGRAB prints for them, with the marks
// as the words its warnings use.
function expectedRows(listing) {
  const rows = [];
  for (const line of listing) {
    const file = /^(\d{3}) (.+?) +([0-9A-F]{8})-([0-9A-F]{8}) \((\d+)\)$/.exec(line);
    if (file) {
      rows.push({ number: file[1], name: file[2], start: file[3], end: file[4], size: file[5], marks: [] });
      continue;
    }
    const damaged = /^warning: .*: (\d+) of \d+ bytes come from sectors the image marks as damaged \(status (.*)\)$/.exec(line);
    const unread = /^warning: .*: (\d+) of \d+ bytes could not be read/.exec(line);
    if (unread) rows.at(-1).marks.push(`${unread[1]} bytes unread`);
    if (damaged) rows.at(-1).marks.push(`${damaged[1]} bytes damaged (status ${damaged[2]})`);
  }
  return rows;
}

function shownRows(table) {
  return table.map(([number, name, , start, end, size, marks]) => ({
    number, name, start, end, size, marks: marks === '' ? [] : marks.split('; ').sort(),
  }));
}

// The names of the rows the table shows once it answers the filter asked for.
async function rowsOfFilter(page, extension, pattern) {
  await page.waitForFunction((wanted) => document.getElementById('files').dataset.filter === wanted, { timeout: 30000 },
    `${extension}|${pattern}`);
  return page.$$eval('#files tbody tr', (lines) => lines.map((line) => line.cells[2].textContent));
}

// The heading TEVIGRAB -x gives a disk's listing.
function heading(name, disk, disks) {
  return disks > 1 ? `${name} disk ${disk}` : name;
}

// The catalogue lines with the images' paths as their file names: the page knows no folders.
function withoutFolders(text) {
  return text.trim().split('\n').map((line) => {
    const record = JSON.parse(line);
    if (record.type === 'image') record.path = basename(record.path);
    else record.image = basename(record.image);
    return record;
  });
}

for (const japanese of [true, false]) {
  describe(`the table of images, Japanese names ${japanese ? 'on' : 'off'}`, () => {
    let opened;
    before(async () => {
      opened = await openPage();
      if (!japanese) await opened.page.click('#japanese');
      await pickImages(opened.page, images);
    });
    after(() => opened.close());
    const option = japanese ? ['-j'] : [];

    test('every disk table equals TEVIGRAB -x -l', async () => {
      const native = runTevigrab(['-x', '-l', ...option, ...names], folder);
      const listings = listingsOf(native.out);
      const disks = await disksInTree(opened.page);
      const shown = new Set();
      for (const { path, disk } of disks) {
        const count = disks.filter((other) => other.path === path).length;
        const title = heading(path, disk, count);
        const table = await tableOf(opened.page, path, disk);
        if (listings[title] === undefined) {
          assert.deepEqual(table, [], `${title} has no volume, so no rows`);
          continue;
        }
        shown.add(title);
        assert.deepEqual(shownRows(table), expectedRows(listings[title]).map((row) => ({ ...row, marks: row.marks.sort() })), title);
      }
      assert.deepEqual([...shown].sort(), Object.keys(listings).sort(), 'the page lists the volumes TEVIGRAB lists');
    });

    test('the directory\'s own damage and the images without a volume are told in words', async () => {
      const native = runTevigrab(['-x', '-l', ...option, ...names], folder);
      await tableOf(opened.page, 'damaged.d88', 0);
      const damagedNotes = await opened.page.$eval('#disk-notes', (notes) => notes.textContent);
      assert.match(native.out, /warning: the directory comes from sectors the image marks as damaged \(status F0\)/);
      assert.match(damagedNotes, /damaged sectors \(status F0\)/);
      await tableOf(opened.page, 'broken-directory.d88', 0);
      assert.match(native.out, /warning: the directory is incomplete/);
      assert.match(await opened.page.$eval('#disk-notes', (notes) => notes.textContent), /could not be read to its end/);
      // The bytes after an image's gzip data that begin no member are left aside with a
      // warning, here as natively.
      const padded = await opened.page.$eval('#tree [data-image][data-path="padded.d88.gz"]', (item) => item.textContent);
      assert.match(native.out, /warning: padded.d88.gz: what follows its gzip data is no gzip data, and was left aside/);
      assert.ok(padded.includes('what follows its gzip data is no gzip data, and was left aside'), padded);
      // The words of TEVIGRAB's error line, and the catalogue's reason why the file is no
      // D88 image as it stands.
      const catalogue = withoutFolders(runTevigrab(['--json', '-x', '-l', ...names], folder).out);
      for (const name of ['no-volume.d88', 'random.d88', 'empty.d88', 'truncated.d88']) {
        const words = await opened.page.$eval(`#tree [data-image][data-path="${name}"]`, (item) => item.textContent);
        const problem = catalogue.find((record) => record.type === 'image' && record.path === name).problem;
        if (problem) assert.ok(words.includes(problem), `${name}: ${words}`);
        if (name !== 'truncated.d88') {
          assert.match(native.out + native.err, new RegExp(`error: ${name}: not TEVI-DOS format`));
          assert.match(words, /no TEVI-DOS volume/, name);
        }
      }
    });

    test('the .zip of everything, unpacked, equals the tree TEVIGRAB -x writes', async () => {
      const zip = await download(opened, 'save-all', 'TEVIGRAB.zip');
      const out = freshFolder('native');
      try {
        // Stored names whose bytes are not UTF-8 cannot stand in a .zip as they are.
        const comparable = japanese ? images : images.filter((path) => !path.endsWith('shift-jis.d88'));
        runTevigrab(['-x', ...option, ...comparable], out);
        const unpacked = unzipTree(zip);
        if (!japanese) {
          for (const name of Object.keys(unpacked)) if (name.startsWith('shift-jis/')) delete unpacked[name];
        }
        assert.deepEqual(unpacked, treeOf(out));
      } finally {
        rmSync(out, { recursive: true, force: true });
      }
    });

    test('the JSON Lines equal TEVIGRAB --json -x -l, paths aside', async () => {
      const lines = await download(opened, 'save-jsonl', 'catalogue.jsonl');
      const native = runTevigrab(['--json', '-x', '-l', ...option, ...images], folder);
      assert.deepEqual(withoutFolders(lines.toString('utf8')), withoutFolders(native.out));
    });

    test('the CSV holds a row for each record, with the same checksums', async () => {
      const csv = (await download(opened, 'save-csv', 'catalogue.csv')).toString('utf8');
      const native = withoutFolders(runTevigrab(['--json', '-x', '-l', ...option, ...images], folder).out);
      assert.ok(csv.startsWith('\uFEFF'));
      const rows = csv.slice(1).trimEnd().split('\r\n');
      assert.equal(rows[0].split(',')[0], 'type');
      assert.equal(rows.length, native.length + 1);
      const full = native.find((record) => record.type === 'file' && record.image === 'full.d88' && record.number === 317);
      assert.ok(rows.some((row) => row.includes(full.crc32) && row.includes(full.sha1)));
    });

    test('no request leaves the page', () => {
      assert.deepEqual(opened.requests, []);
      assert.deepEqual(opened.errors, []);
    });
  });
}

describe('using the page', () => {
  let opened;
  before(async () => {
    opened = await openPage();
  });
  after(() => opened.close());

  test('a folder opened keeps its tree: only images, sorted, each under its path', async () => {
    const collection = freshFolder('collection');
    try {
      const root = join(collection, 'coll');
      mkdirSync(join(root, 'PC-88', 'Game B'), { recursive: true });
      mkdirSync(join(root, 'PC-98'), { recursive: true });
      copyFileSync(images[0], join(root, 'PC-88', 'Game B', 'Disk 1.d88'));
      copyFileSync(images[0], join(root, 'PC-88', 'Game A.D77'));
      copyFileSync(images[2], join(root, 'PC-98', 'Disk 1.88d'));
      copyFileSync(images[0], join(root, 'PC-98', 'notes.txt'));
      const idle = await idleCount(opened.page);
      const input = await opened.page.$('#pick-folder');
      await input.uploadFile(root);
      await waitUntilRead(opened.page, 3, idle);
      const paths = await opened.page.$$eval('#tree [data-image]', (items) => items.map((item) => item.dataset.path));
      assert.deepEqual(paths, ['coll/PC-88/Game A.D77', 'coll/PC-88/Game B/Disk 1.d88', 'coll/PC-98/Disk 1.88d']);
      const out = freshFolder('native');
      runTevigrab(['-x', '-j', root], out);
      const native = treeOf(out);
      rmSync(out, { recursive: true, force: true });
      assert.deepEqual(unzipTree(await download(opened, 'save-all', 'TEVIGRAB.zip')), native);
      assert.ok('coll/PC-98/Disk 1/disk1/SECOND.DOC' in native);

      // An image taken away since it was opened is told of in words when it is read again.
      rmSync(join(root, 'PC-98', 'Disk 1.88d'));
      const idleAgain = await idleCount(opened.page);
      await opened.page.click('#japanese');
      await waitUntilRead(opened.page, 3, idleAgain);
      const words = await opened.page.$eval('#tree [data-image][data-path="coll/PC-98/Disk 1.88d"]', (item) => item.textContent);
      assert.match(words, /Can't open coll\/PC-98\/Disk 1\.88d: No such file or directory/);
      await opened.page.click('#japanese');
      await waitUntilRead(opened.page, 3, idleAgain + 1);
    } finally {
      rmSync(collection, { recursive: true, force: true });
    }
  });

  test('the images of a folder come in the order -x takes them', async () => {
    const collection = freshFolder('order');
    const fresh = await openPage();
    try {
      const root = join(collection, 'order');
      mkdirSync(join(root, 'a'), { recursive: true });
      // A folder's contents come where its name does, whatever follows the name beside it;
      // names go by their bytes, as no sort by UTF-16 units would place ｱ and 𠀋.
      for (const name of ['a!.d88', 'a/x.d88', 'ｱ.d88', '𠀋.d88', 'B.d88', 'a.d77.gz', 'notes.txt']) {
        copyFileSync(name.endsWith('.gz') ? images[8] : images[0], join(root, name));
      }
      const idle = await idleCount(fresh.page);
      await (await fresh.page.$('#pick-folder')).uploadFile(root);
      await waitUntilRead(fresh.page, 6, idle);
      const paths = await fresh.page.$$eval('#tree [data-image]', (items) => items.map((item) => item.dataset.path));
      const native = Object.keys(listingsOf(runTevigrab(['-x', '-l', 'order'], collection).out));
      assert.deepEqual(paths, native);
      assert.deepEqual(paths, ['order/B.d88', 'order/a/x.d88', 'order/a!.d88', 'order/a.d77.gz', 'order/ｱ.d88', 'order/𠀋.d88']);
    } finally {
      await fresh.close();
      rmSync(collection, { recursive: true, force: true });
    }
  });

  test('images dropped on the page are opened', async () => {
    const bytes = readFileSync(images[0]).toString('base64');
    const idle = await idleCount(opened.page);
    await opened.page.evaluate((base64) => {
      const image = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const carried = new DataTransfer();
      carried.items.add(new File([image], 'dropped.d88'));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: carried, bubbles: true, cancelable: true }));
    }, bytes);
    await waitUntilRead(opened.page, 4, idle);
    const table = await tableOf(opened.page, 'dropped.d88', 0);
    const native = listingsOf(runTevigrab(['-x', '-l', 'sample.d88'], folder).out)['sample.d88'];
    assert.deepEqual(shownRows(table), expectedRows(native));
  });

  test('an image whose folder another image of the .zip uses is left out, as -x leaves it', async () => {
    const clash = freshFolder('clash');
    const out = freshFolder('native');
    try {
      const given = [['Disk 1.d88', images[3]], ['Disk 1.d77', images[6]], ['Disk 1.88d', images[2]]].map(([name, from]) => {
        copyFileSync(from, join(clash, name));
        return join(clash, name);
      });
      const fresh = await openPage();
      try {
        await pickImages(fresh.page, given);
        const unpacked = unzipTree(await download(fresh, 'save-all', 'TEVIGRAB.zip'));
        const native = runTevigrab(['-x', ...given], out);
        assert.match(native.err + native.out, /error: .*Disk 1\.d77: its folder Disk 1 is already used by .*Disk 1\.d88/);
        assert.deepEqual(unpacked, treeOf(out));
        assert.match(await fresh.page.$eval('#status', (status) => status.textContent),
          /Disk 1\.d77 was left out: its folder Disk 1 is already used by Disk 1\.d88/);
      } finally {
        await fresh.close();
      }
    } finally {
      rmSync(clash, { recursive: true, force: true });
      rmSync(out, { recursive: true, force: true });
    }
  });

  test('the filter shows what -e and -m take', async () => {
    await pickImages(opened.page, [images[1]]);
    const cases = [
      { extension: '', pattern: 'F0[0-2]?.BIN', args: ['-m', 'F0[0-2]?.BIN'] },
      { extension: 'bin', pattern: '*1', args: ['-e', 'bin', '-m', '*1'] },
      { extension: 'BIN', pattern: '', args: ['-e', 'BIN'] },
      { extension: 'TXT', pattern: '', args: ['-e', 'TXT'] },
      { extension: '', pattern: 'f31?.bin', args: ['-m', 'f31?.bin'] },
    ];
    await tableOf(opened.page, 'full.d88', 0);
    for (const { extension, pattern, args } of cases) {
      await opened.page.$eval('#filter-extension', (input, value) => { input.value = value; }, extension);
      await opened.page.type('#filter-pattern', ' ');
      await opened.page.$eval('#filter-pattern', (input, value) => {
        input.value = value;
        input.dispatchEvent(new Event('input'));
      }, pattern);
      const shown = await rowsOfFilter(opened.page, extension, pattern);
      const native = listingsOf(runTevigrab(['-x', '-l', ...args, 'full.d88'], folder).out)['full.d88'] || [];
      assert.deepEqual(shown, expectedRows(native).map((row) => row.name), args.join(' '));
    }
    await opened.page.$eval('#filter-extension', (input) => { input.value = ''; });
    await opened.page.$eval('#filter-pattern', (input) => { input.value = ''; input.dispatchEvent(new Event('input')); });
  });

  test('the names switch reads names as -j does, and as the bytes stored', async () => {
    await pickImages(opened.page, [images[6]]);
    for (const japanese of [true, false]) {
      const checked = await opened.page.$eval('#japanese', (box) => box.checked);
      if (checked !== japanese) await opened.page.click('#japanese');
      await opened.page.waitForFunction((wanted) => document.body.dataset.names === wanted, {}, japanese ? 'japanese' : 'stored');
      const table = await tableOf(opened.page, 'shift-jis.d88', 0);
      const native = runTevigrab(['-x', '-l', ...(japanese ? ['-j'] : []), 'shift-jis.d88'], folder);
      const names = expectedRows(listingsOf(native.out)['shift-jis.d88']).map((row) => row.name);
      assert.deepEqual(table.map((row) => row[1]), names);
      if (japanese) assert.deepEqual(names.slice(0, 3), ['日本語.TXT', 'ｹﾞｰﾑ.BAS', 'A_B.DAT']);
    }
  });

  test('the hex view shows a file\'s bytes and its text read as Shift_JIS', async () => {
    const text = new TextEncoder().encode('10 PRINT "');
    const japanese = Uint8Array.from([0x93, 0xfa, 0x96, 0x7b, 0x8c, 0xea]);
    const large = steadyBytes(70000, 5);
    const volume = makeVolume(folder, 'texts.d88', {
      'JP.TXT': Uint8Array.from([...text, ...japanese, 0x22, 0x0d, 0x0a]),
      'LARGE.BIN': large,
    });
    await pickImages(opened.page, [volume]);
    await tableOf(opened.page, 'texts.d88', 0);
    await opened.page.click('#files tbody tr[data-number="1"] td.name');
    await opened.page.waitForFunction(() => document.getElementById('hex').textContent.startsWith('00000000'));
    const view = await opened.page.$eval('#hex', (hex) => hex.textContent);
    assert.equal(view, '00000000  31 30 20 50 52 49 4E 54 20 22 93 FA 96 7B 8C EA  10 PRINT "日本語\n' +
      '00000010  22 0D 0A                                         "..');
    await opened.page.click('#files tbody tr[data-number="2"] td.name');
    await opened.page.waitForFunction(() => document.getElementById('hex').textContent.includes('more bytes not shown'));
    const lines = (await opened.page.$eval('#hex', (hex) => hex.textContent)).split('\n');
    assert.equal(lines.length, 65536 / 16 + 1);
    const last = [...large.subarray(65520, 65536)].map((byte) => byte.toString(16).toUpperCase().padStart(2, '0')).join(' ');
    assert.equal(lines.at(-2).slice(0, 57), `0000FFF0  ${last}`);
    assert.equal(lines.at(-1), `… ${70000 - 65536} more bytes not shown`);
  });

  test('one file is saved with a click, the files ticked as a .zip', async () => {
    await tableOf(opened.page, 'texts.d88', 0);
    await opened.page.click('#files tbody tr[data-number="1"] button[data-save]');
    const saved = await download(opened, null, 'JP.TXT');
    const out = freshFolder('native');
    try {
      runTevigrab(['-x', join(folder, 'texts.d88')], out);
      assert.deepEqual(saved, readFileSync(join(out, 'texts', 'JP.TXT')));
      await opened.page.click('#files tbody tr[data-number="1"] input[type="checkbox"]');
      await opened.page.click('#files tbody tr[data-number="2"] input[type="checkbox"]');
      assert.deepEqual(unzipTree(await download(opened, 'save-selected', 'texts disk0 selected.zip')), treeOf(out));
      await opened.page.click('#files tbody tr[data-number="1"] input[type="checkbox"]');
      await opened.page.click('#files tbody tr[data-number="2"] input[type="checkbox"]');
    } finally {
      rmSync(out, { recursive: true, force: true });
    }
  });

  test('the tree and the table answer the keyboard', async () => {
    await opened.page.focus('#tree [role="treeitem"]');
    await opened.page.keyboard.press('End');
    await opened.page.keyboard.press('Enter');
    const last = await opened.page.$eval('#tree [aria-selected="true"]', (item) => item.dataset.path);
    assert.equal(last, 'texts.d88');
    const focused = () => opened.page.evaluate(() => [document.activeElement.dataset.path, document.activeElement.getAttribute('aria-expanded')]);
    // Left from a disk goes up to its image; left again closes it, right opens it.
    await opened.page.keyboard.press('ArrowLeft');
    assert.deepEqual(await focused(), ['texts.d88', 'true']);
    await opened.page.keyboard.press('ArrowLeft');
    assert.deepEqual(await focused(), ['texts.d88', 'false']);
    await opened.page.keyboard.press('ArrowRight');
    assert.deepEqual(await focused(), ['texts.d88', 'true']);
    // Home goes to the first folder; right from there to its first folder, then its image.
    await opened.page.keyboard.press('Home');
    assert.equal(await opened.page.evaluate(() => document.activeElement.dataset.folder), 'coll');
    await opened.page.keyboard.press('ArrowRight');
    assert.equal(await opened.page.evaluate(() => document.activeElement.dataset.folder), 'coll/PC-88');
    await opened.page.keyboard.press('ArrowRight');
    assert.equal((await focused())[0], 'coll/PC-88/Game A.D77');
    await opened.page.waitForFunction(() => document.getElementById('files').dataset.shows === 'texts.d88#0');
    await opened.page.focus('#files tbody tr');
    await opened.page.keyboard.press('ArrowDown');
    await opened.page.keyboard.press(' ');
    assert.equal(await opened.page.$eval('#files tbody tr[data-number="2"]', (row) => row.getAttribute('aria-selected')), 'true');
    assert.equal(await opened.page.$eval('#save-selected', (button) => button.disabled), false);
    await opened.page.keyboard.press('Enter');
    await opened.page.waitForFunction(() => document.getElementById('viewer-title').textContent.startsWith('LARGE.BIN'));
    const labels = await opened.page.$$eval('[role="tree"], #files, #hex', (elements) =>
      elements.map((element) => element.getAttribute('aria-label') || element.getAttribute('aria-labelledby')));
    assert.ok(labels.every(Boolean));
  });

  test('no request leaves the page', () => {
    assert.deepEqual(opened.requests, []);
    assert.deepEqual(opened.errors, []);
  });
});

test('the page served by a web server works as from a file, and fetches nothing more', async () => {
  const html = readFileSync(pagePath);
  const served = [];
  const server = createServer((request, response) => {
    served.push(request.url);
    response.writeHead(request.url === '/tevigrab.html' ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(request.url === '/tevigrab.html' ? html : '');
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  const url = `http://127.0.0.1:${server.address().port}/tevigrab.html`;
  const opened = await openPage(url);
  try {
    await pickImages(opened.page, [images[0]]);
    const table = await tableOf(opened.page, 'sample.d88', 0);
    const native = listingsOf(runTevigrab(['-x', '-l', 'sample.d88'], folder).out)['sample.d88'];
    assert.deepEqual(shownRows(table), expectedRows(native));
    assert.deepEqual(opened.requests, []);
    assert.deepEqual(served, ['/tevigrab.html']);
  } finally {
    await opened.close();
    server.close();
  }
});
