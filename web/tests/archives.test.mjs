// Archives in the page, in headless Chromium against the native TEVIGRAB: zip archives
// (deflated, stored, zip64, data descriptors, names in UTF-8 and in code page 932, archives
// inside archives), 7z, lzh and tar.gz, made when the tests run, give the tree, the
// catalogue and the .zip the command gives of the same archives; every bad or hostile
// member its one line, in the command's words, and the others are read on, in the tree,
// the catalogue and the check of everything.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  checkedLines, download, extracted, freshFolder, idleCount, makeArchive, makeFixtures, openPage, runTevigrab, unzipTree,
  waitUntilRead,
} from './support.mjs';

const folder = freshFolder('archives');
const fixtures = makeFixtures(folder);
const [sample, full, twoDisks] = fixtures;
const packed = fixtures[8];
after(() => rmSync(folder, { recursive: true, force: true }));

// Makes the archive name in folder of kind (see make_archive.py) from members, member
// name -> image path.
function archive(kind, name, members, where = folder) {
  return makeArchive(kind, join(where, name), members);
}

// The same images in every archive: a title's disk in its folder, an image of two disks
// with a Japanese name, and one compressed with gzip beside them, with a file that is no
// image (one lzh archive of them has ASCII names only).
const readme = join(folder, 'readme.txt');
writeFileSync(readme, 'not an image\n');
const titles = { 'Xanadu/Disk 1.d88': sample, 'ゲーム/二枚.D88': twoDisks, 'packed.d88.gz': packed, 'readme.txt': readme };
const asciiTitles = { 'Xanadu/Disk 1.d88': sample, 'Games/two.D88': twoDisks, 'packed.d88.gz': packed, 'readme.txt': readme };

// Every record of a catalogue, parsed.
function records(text) {
  return text.trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// The paths of the images the tree shows, and each one's words.
function shownImages(page) {
  return page.$$eval('#tree [data-image]', (items) => items.map((item) => [item.dataset.path, item.textContent]));
}

// Gives the page files through its file picker and waits until count images are read.
async function pick(page, id, paths, count) {
  const idle = await idleCount(page);
  await (await page.$(`#${id}`)).uploadFile(...paths);
  await waitUntilRead(page, count, idle);
}

describe('archives', () => {
  let opened;
  const given = [];
  before(async () => {
    const inner = archive('zip-stored', 'inner.zip', { 'A.d88': sample });
    given.push(
      archive('zip', 'set.zip', { ...titles, 'titles/inner.zip': inner }),
      archive('zip-stored', 'stored.zip', titles),
      archive('zip64', 'zip64.zip', titles),
      archive('zip-descriptor', 'descriptor.zip', titles),
      archive('zip-cp932', 'cp932.zip', titles),
      archive('7z', 'set.7z', { ...titles, 'titles/inner.zip': inner }),
      archive('lzh', 'set.lzh', asciiTitles),
      archive('lzh-cp932', 'cp932.lzh', titles),
      archive('tar.gz', 'set.tar.gz', titles),
      // Larger than the parts an archive is copied into libarchive's memory in.
      archive('tar-cp932', 'cp932.tar', { ...titles, 'Full/full.d88': full }),
    );
    rmSync(inner);
    opened = await openPage();
  });
  after(() => opened.close());

  test('each archive stands for its images: the tree and the catalogue are the command\'s', async () => {
    const names = given.map((path) => path.slice(folder.length + 1));
    const native = runTevigrab(['--json', '-x', '-l', ...names], folder);
    assert.equal(native.status, 0, native.err);
    const expected = records(native.out);
    const imagePaths = expected.filter((record) => record.type === 'image').map((record) => record.path);
    // 3 images in each archive, one more inside the zip, the 7z's inner.zip and the tar.
    assert.equal(imagePaths.length, 10 * 3 + 3);
    await pick(opened.page, 'pick-files', given, imagePaths.length);
    assert.deepEqual((await shownImages(opened.page)).map(([path]) => path), imagePaths);
    for (const name of ['cp932.zip', 'set.7z', 'cp932.lzh', 'set.tar.gz', 'cp932.tar']) assert.ok(imagePaths.includes(`${name}: ゲーム/二枚.D88`), name);
    assert.ok(imagePaths.includes('set.7z: titles/inner.zip: A.d88'));
    const catalogue = (await download(opened, 'save-jsonl', 'catalogue.jsonl')).toString('utf8');
    assert.deepEqual(records(catalogue), expected);
    assert.deepEqual(opened.requests, []);
  });

  test('the .zip lays an archive out as -x does: a folder named after it, its members\' paths inside', async () => {
    const unpacked = unzipTree(await download(opened, 'save-all', 'TEVIGRAB.zip'));
    assert.deepEqual(unpacked, extracted(given.map((path) => path.slice(folder.length + 1)), folder));
    assert.ok(Object.keys(unpacked).some((path) => path.startsWith('set/titles/inner/A/')));
  });

  test('closed with its images, an archive opens again', async () => {
    await opened.page.click('#close-all');
    await opened.page.waitForFunction(() => document.querySelectorAll('#tree [data-image]').length === 0);
    await pick(opened.page, 'pick-files', [given[0]], 4);
    assert.deepEqual((await shownImages(opened.page)).map(([path]) => path), [
      'set.zip: Xanadu/Disk 1.d88', 'set.zip: ゲーム/二枚.D88', 'set.zip: packed.d88.gz', 'set.zip: titles/inner.zip: A.d88',
    ]);
  });

  test('an archive that holds no image says so in the command\'s words', async () => {
    const none = archive('zip', 'none.zip', { 'readme.txt': readme });
    const native = runTevigrab(['-x', '-l', 'none.zip'], folder);
    const warned = (native.out + native.err).split('\n').find((line) => line.startsWith('warning: '));
    assert.equal(warned, 'warning: none.zip holds no image (.d88, .d77, .88d)');
    await opened.page.click('#close-all');
    await opened.page.waitForFunction(() => document.querySelectorAll('#tree [data-image]').length === 0);
    await pick(opened.page, 'pick-files', [none], 1);
    const [[path, words]] = await shownImages(opened.page);
    assert.equal(path, 'none.zip');
    assert.ok(words.includes(warned.slice('warning: '.length)), words);
  });
});

describe('archives found in a folder', () => {
  test('an archive beside the folder of its name: as -x, its images and the folder\'s in one tree', async () => {
    const place = freshFolder('collection');
    const opened = await openPage();
    try {
      mkdirSync(join(place, 'coll', 'PC-88'), { recursive: true });
      archive('zip', 'Games.zip', { 'Xanadu/Disk 1.d88': sample, 'Other/Disk 2.d88': twoDisks }, join(place, 'coll', 'PC-88'));
      mkdirSync(join(place, 'coll', 'PC-88', 'Games', 'Lone'), { recursive: true });
      copyFileSync(sample, join(place, 'coll', 'PC-88', 'Games', 'Lone', 'Disk.d88'));
      await pick(opened.page, 'pick-folder', [join(place, 'coll')], 3);
      assert.deepEqual((await shownImages(opened.page)).map(([path]) => path), [
        'coll/PC-88/Games/Lone/Disk.d88',
        'coll/PC-88/Games.zip: Xanadu/Disk 1.d88',
        'coll/PC-88/Games.zip: Other/Disk 2.d88',
      ]);
      const unpacked = unzipTree(await download(opened, 'save-all', 'TEVIGRAB.zip'));
      assert.deepEqual(unpacked, extracted(['coll'], place));
      assert.ok(Object.keys(unpacked).some((path) => path.startsWith('coll/PC-88/Games/Xanadu/Disk 1/')));
    } finally {
      await opened.close();
      rmSync(place, { recursive: true, force: true });
    }
  });
});

describe('bad and hostile archives', () => {
  test('each bad member its one line in the command\'s words, the others read on', async () => {
    const place = freshFolder('hostile');
    const opened = await openPage();
    try {
      const members = { 'Xanadu/Disk 1.d88': sample, 'Disk 2.d88': twoDisks };
      const made = [
        archive('zip-bad-crc', 'bad-crc.zip', members, place),
        archive('zip-encrypted', 'encrypted.zip', members, place),
        archive('zip-past-size', 'past-size.zip', members, place),
        archive('zip-symlink', 'symlink.zip', members, place),
        archive('tar-hardlink', 'hardlink.tar', members, place),
        archive('tar-device', 'device.tar', members, place),
      ];
      // Archives inside one another deeper than the command opens them, beside an image.
      let nested = archive('zip', 'level6.zip', { 'deep.d88': sample }, place);
      for (let level = 5; level >= 1; --level) {
        const outer = archive('zip', `level${level}.zip`, { [`level${level + 1}.zip`]: nested, 'Disk 2.d88': twoDisks }, place);
        rmSync(nested);
        nested = outer;
      }
      made.push(nested);
      // A member that unpacks past the 128 MiB an image may take: zeros, deflated.
      const zeros = join(place, 'zeros.d88');
      writeFileSync(zeros, Buffer.alloc(128 * 1024 * 1024 + 1));
      made.push(archive('zip', 'large.zip', { 'Xanadu/Disk 1.d88': zeros, 'Disk 2.d88': twoDisks }, place));
      rmSync(zeros);
      // Cut short in its second member's data, and with no end of its central directory.
      const whole = readFileSync(archive('7z', 'whole.7z', members, place));
      writeFileSync(join(place, 'cut.7z'), whole.subarray(0, whole.length - 200));
      rmSync(join(place, 'whole.7z'));
      const names = [...made.map((path) => path.slice(place.length + 1)), 'cut.7z'];
      const native = runTevigrab(['-x', '-l', ...names], place);
      const problems = (native.out + native.err).split('\n').filter((line) => line.startsWith('error: ')).map((line) => line.slice(7));
      assert.ok(problems.includes('bad-crc.zip: Xanadu/Disk 1.d88: its data is damaged (CRC mismatch)'), native.err);
      assert.ok(problems.includes('encrypted.zip: Xanadu/Disk 1.d88: it is encrypted'), native.err);
      assert.ok(problems.includes('symlink.zip: Xanadu/Disk 1.d88: it is a symbolic link, not a file'), native.err);
      assert.ok(problems.includes('large.zip: Xanadu/Disk 1.d88: it unpacks to more than 128 MiB'), native.err);
      assert.ok(problems.some((line) => line.startsWith('level1.zip: level2.zip: level3.zip: level4.zip: level5.zip: level6.zip: ')), native.err);
      const shown = await (async () => {
        const idle = await idleCount(opened.page);
        await (await opened.page.$('#pick-files')).uploadFile(...names.map((name) => join(place, name)));
        await opened.page.waitForFunction((before) => Number(document.body.dataset.idle || 0) > before, { timeout: 120000 }, idle);
        return shownImages(opened.page);
      })();
      const words = shown.map(([, text]) => text).join('\n');
      for (const problem of problems) assert.ok(words.includes(problem), `${problem} in\n${words}`);
      // Every other member is read: each archive's Disk 2.d88 shows its two disks.
      for (const name of made.map((path) => path.slice(place.length + 1))) {
        assert.ok(shown.some(([path, text]) => path === `${name}: Disk 2.d88` && text.includes('2 disks')), name);
      }
      const catalogue = (await download(opened, 'save-jsonl', 'catalogue.jsonl')).toString('utf8');
      assert.deepEqual(records(catalogue), records(runTevigrab(['--json', '-x', '-l', ...names], place).out));
      // The check of everything lists them as -x -t does.
      await opened.page.click('#check-all');
      await opened.page.waitForFunction(() => Number(document.getElementById('problems').dataset.checked) > 0);
      const checked = await opened.page.$$eval('#problems button', (lines) => lines.map((line) => line.textContent));
      const tested = runTevigrab(['-x', '-t', ...names], place);
      assert.deepEqual(checked, checkedLines(tested));
    } finally {
      await opened.close();
      rmSync(place, { recursive: true, force: true });
    }
  });
});
