// Changing images in the page against the native TEVIGRAB making the same changes: files
// dropped onto the table and picked added (one replacing the file of its name, or kept as
// -k keeps it, under names given as FILE::NAME.EXT gives them), the selected files deleted
// and those -e and -m choose, one renamed, a new image made with and without a disk name, a
// write-protected disk changed with --ignore-protection; the lines the page shows are the
// command's, the table shows the new directory, and the image saved is the command's byte
// for byte. Refusals say what the command says.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { zipSync } from 'fflate';
import { execFileSync } from 'node:child_process';
import { download, freshFolder, makeVolume, openPage, pickImages, runTevigrab, steadyBytes, tableOf, tevigrab } from './support.mjs';

const folder = freshFolder('changes');
const tevigrabFolder = dirname(tevigrab);
after(() => rmSync(folder, { recursive: true, force: true }));

const original = {
  'FIRST.BIN': steadyBytes(3000, 1),
  'MIDDLE.BAS': steadyBytes(1500, 2),
  'LAST.DAT': steadyBytes(700, 3),
};
// What is added: a new file, and one that replaces the middle file with a larger one.
const added = { 'NEW.BIN': steadyBytes(2100, 4), 'MIDDLE.BAS': steadyBytes(2600, 5) };

// The command's lines for a change of the image in folder, the banner left out.
function commandLines(args) {
  const { out, err } = runTevigrab(args, folder);
  return (out + err).trimEnd().split('\n').slice(1);
}

async function shownLines(page) {
  return page.$eval('#change-lines', (element) => element.textContent.split('\n'));
}

// Waits until the page shows a change's lines other than those shown before.
async function nextLines(page, before) {
  await page.waitForFunction((shown) => {
    const text = document.getElementById('change-lines').textContent;
    return text !== '' && text !== shown;
  }, { timeout: 30000 }, before);
  return shownLines(page);
}

// Waits until the table shows the directory of the image as changed: its names in order.
async function namesShown(page, names) {
  await page.waitForFunction((wanted) => {
    const shown = [...document.querySelectorAll('#files tbody tr')].map((line) => line.cells[2].textContent);
    return JSON.stringify(shown) === wanted;
  }, { timeout: 30000 }, JSON.stringify(names));
}

// Ticks or clears one of the switches of the changes.
async function setSwitch(page, id, on) {
  await page.$eval(`#${id}`, (box, checked) => {
    box.checked = checked;
  }, on);
}

// Filters the table as -e and -m do, and waits until it shows the files so chosen.
async function filterTable(page, { extension, pattern }) {
  for (const [id, value] of [['filter-extension', extension], ['filter-pattern', pattern]]) {
    await page.$eval(`#${id}`, (box, text) => {
      box.value = text;
      box.dispatchEvent(new Event('input'));
    }, value);
  }
  await page.waitForFunction((wanted) => {
    const table = document.getElementById('files');
    return table.dataset.asked === table.dataset.heard && table.dataset.filter === wanted;
  }, { timeout: 30000 }, `${extension}|${pattern}`);
}

async function pick(page, name) {
  await page.$$eval('#files tbody tr', (lines, wanted) => {
    for (const line of lines) if (line.cells[2].textContent === wanted) line.querySelector('input').click();
  }, name);
}

describe('changing an image in the page', () => {
  let opened;
  before(async () => {
    makeVolume(folder, 'disk.d88', original);
    copyFileSync(join(folder, 'disk.d88'), join(folder, 'page.d88'));
    for (const [name, bytes] of Object.entries(added)) writeFileSync(join(folder, name), bytes);
    opened = await openPage();
    await pickImages(opened.page, [join(folder, 'disk.d88')]);
    await tableOf(opened.page, 'disk.d88', 0);
  });
  after(async () => {
    await opened.close();
  });

  test('add by a drop, delete, rename and save make the command\'s image', async () => {
    const { page } = opened;
    // Dropped onto the table: the files go onto the disk, not into the tree.
    await page.evaluate((files) => {
      const transfer = new DataTransfer();
      for (const [name, bytes] of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
      const target = document.querySelector('#files tbody');
      target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, Object.entries(added).map(([name, bytes]) => [name, [...bytes]]));
    let lines = await nextLines(page, '');
    assert.deepEqual(lines, commandLines(['--append', 'disk.d88', ...Object.keys(added)]));
    assert.match(lines.join('\n'), /^replaced MIDDLE\.BAS/m);
    await namesShown(page, ['FIRST.BIN', 'MIDDLE.BAS', 'LAST.DAT', 'NEW.BIN']);
    assert.equal(await page.$$eval('#tree [data-image]', (items) => items.length), 1);
    assert.equal(await page.$$eval('#tree .mark-changed', (marks) => marks.length), 1);

    await pick(page, 'FIRST.BIN');
    await page.click('#delete-files');
    lines = await nextLines(page, lines.join('\n'));
    assert.deepEqual(lines, commandLines(['--delete', 'disk.d88', 'FIRST.BIN']));
    await namesShown(page, ['MIDDLE.BAS', 'LAST.DAT', 'NEW.BIN']);

    await pick(page, 'LAST.DAT');
    page.once('dialog', (dialog) => dialog.accept('END.DAT'));
    await page.click('#rename-file');
    lines = await nextLines(page, lines.join('\n'));
    assert.deepEqual(lines, commandLines(['--rename', 'disk.d88', 'LAST.DAT', 'END.DAT']));
    await namesShown(page, ['MIDDLE.BAS', 'END.DAT', 'NEW.BIN']);

    const saved = await download(opened, 'save-changed', 'disk.d88');
    assert.ok(saved.equals(readFileSync(join(folder, 'disk.d88'))), 'the saved image is the command\'s');
    assert.ok(!saved.equals(readFileSync(join(folder, 'page.d88'))));
    assert.equal(await page.$$eval('#tree .mark-changed', (marks) => marks.length), 0);
  });

  test('files picked are added as the command adds them; refusals are the command\'s', async () => {
    const { page } = opened;
    const refused = [
      // a name that would not come back out the same
      { name: 'TWO WORDS.BIN', bytes: steadyBytes(10, 6) },
      // more than the DataArea holds
      { name: 'HUGE.BIN', bytes: steadyBytes(1410049, 7) },
    ];
    for (const { name, bytes } of refused) {
      writeFileSync(join(folder, name), bytes);
      const before = (await shownLines(page)).join('\n');
      await (await page.$('#add-files')).uploadFile(join(folder, name));
      const lines = await nextLines(page, before);
      assert.deepEqual(lines, commandLines(['--append', 'disk.d88', name]));
      assert.match(lines[0], /^error: /);
    }
    const before = (await shownLines(page)).join('\n');
    await (await page.$('#add-files')).uploadFile(join(folder, 'NEW.BIN'));
    assert.deepEqual(await nextLines(page, before), commandLines(['--append', 'disk.d88', 'NEW.BIN']));
    const saved = await download(opened, 'save-changed', 'disk.d88');
    assert.ok(saved.equals(readFileSync(join(folder, 'disk.d88'))));
  });

  test('the command\'s -k, FILE::NAME.EXT, -e and -m, each as the command makes it', async () => {
    const { page } = opened;
    const cases = [
      { image: 'keep.d88', switches: ['keep-old'], add: ['MIDDLE.BAS', 'NEW.BIN'], args: ['-r', '-k', 'keep.d88', 'MIDDLE.BAS', 'NEW.BIN'] },
      {
        image: 'named.d88',
        switches: ['name-each'],
        add: ['NEW.BIN', 'MIDDLE.BAS'],
        names: ['PATCH.BIN', 'LAST.DAT'],
        args: ['-r', 'named.d88', 'NEW.BIN::PATCH.BIN', 'MIDDLE.BAS::LAST.DAT'],
      },
      // a name given that would not come back out the same
      { image: 'misnamed.d88', switches: ['name-each'], add: ['NEW.BIN'], names: ['TOO LONG.BIN'], args: ['-r', 'misnamed.d88', 'NEW.BIN::TOO LONG.BIN'] },
      { image: 'by-extension.d88', filter: { extension: 'BAS', pattern: '' }, args: ['--delete', '-e', 'BAS', 'by-extension.d88'] },
      { image: 'by-both.d88', filter: { extension: 'dat', pattern: '*' }, args: ['--delete', '-e', 'dat', '-m', '*', 'by-both.d88'] },
      { image: 'by-pattern.d88', filter: { extension: '', pattern: '[FL]*' }, args: ['--delete', '-m', '[FL]*', 'by-pattern.d88'] },
      { image: 'by-nothing.d88', filter: { extension: '', pattern: 'Q*' }, args: ['--delete', '-m', 'Q*', 'by-nothing.d88'] },
    ];
    for (const { image, switches = [], add = [], names = [], filter, args } of cases) {
      copyFileSync(join(folder, 'page.d88'), join(folder, image));
      await pickImages(page, [join(folder, image)]);
      await tableOf(page, image, 0);
      for (const id of switches) await setSwitch(page, id, true);
      const answers = [...names];
      const answer = (dialog) => dialog.accept(answers.shift());
      page.on('dialog', answer);
      const before = (await shownLines(page)).join('\n');
      if (filter) {
        await filterTable(page, filter);
        await page.$eval('#delete-matching', (button) => button.click());
      } else {
        await (await page.$('#add-files')).uploadFile(...add.map((name) => join(folder, name)));
      }
      const lines = await nextLines(page, before);
      page.off('dialog', answer);
      assert.deepEqual(lines, commandLines(args), image);
      assert.equal(answers.length, 0, `${image}: a name asked for each file`);
      if (!lines[0].startsWith('error: ')) {
        const saved = await download(opened, 'save-changed', image);
        assert.ok(saved.equals(readFileSync(join(folder, image))), `${image} saved is the command's`);
      }
      for (const id of switches) await setSwitch(page, id, false);
      if (filter) await filterTable(page, { extension: '', pattern: '' });
    }
  });

  test('an image compressed with gzip is refused with the command\'s words', async () => {
    const { page } = opened;
    writeFileSync(join(folder, 'packed.d88.gz'), gzipSync(readFileSync(join(folder, 'page.d88'))));
    await pickImages(page, [join(folder, 'packed.d88.gz')]);
    await tableOf(page, 'packed.d88.gz', 0);
    const before = (await shownLines(page)).join('\n');
    await (await page.$('#add-files')).uploadFile(join(folder, 'NEW.BIN'));
    assert.deepEqual(await nextLines(page, before), commandLines(['--append', 'packed.d88.gz', 'NEW.BIN']));
  });

  test('a damaged and a write-protected image are refused, but with --ignore-protection; one disk of two changed alone', async () => {
    const { page } = opened;
    execFileSync(join(tevigrabFolder, 'mkimages'), [folder]);
    const protectedImage = readFileSync(join(folder, 'page.d88'));
    protectedImage[0x1a] = 0x10; // the disk header's write-protect flag
    writeFileSync(join(folder, 'protected.d88'), protectedImage);
    await pickImages(page, ['damaged.d88', 'protected.d88', 'two-disks.d88'].map((name) => join(folder, name)));
    const cases = [
      { image: 'damaged.d88', disk: 0, args: [] },
      { image: 'protected.d88', disk: 0, args: [] },
      { image: 'protected.d88', disk: 0, args: ['--ignore-protection'], saved: true },
      { image: 'two-disks.d88', disk: 1, args: ['-d', '1'] }, // marked write-protected
      { image: 'two-disks.d88', disk: 0, args: ['-d', '0'], saved: true },
    ];
    for (const { image, disk, args, saved } of cases) {
      await tableOf(page, image, disk);
      await setSwitch(page, 'ignore-protection', args.includes('--ignore-protection'));
      const before = (await shownLines(page)).join('\n');
      await (await page.$('#add-files')).uploadFile(join(folder, 'NEW.BIN'));
      assert.deepEqual(await nextLines(page, before), commandLines([...args, '--append', image, 'NEW.BIN']), image);
      if (saved) {
        const bytes = await download(opened, 'save-changed', image);
        assert.ok(bytes.equals(readFileSync(join(folder, image))), `${image} saved is the command's`);
      }
    }
    await setSwitch(page, 'ignore-protection', false);
  });

  test('an image inside an archive is not changed', async () => {
    const { page } = opened;
    writeFileSync(join(folder, 'set.zip'), zipSync({ 'in.d88': readFileSync(join(folder, 'page.d88')) }));
    const idle = await page.evaluate(() => Number(document.body.dataset.idle || 0));
    await (await page.$('#pick-files')).uploadFile(join(folder, 'set.zip'));
    // The reading of an image changed before may end first: the archive's image is waited for.
    await page.waitForFunction((before) => Number(document.body.dataset.idle || 0) > before &&
      document.querySelector('#tree [data-path="set.zip: in.d88"]') !== null, { timeout: 30000 }, idle);
    await tableOf(page, 'set.zip: in.d88', 0);
    const before = (await shownLines(page)).join('\n');
    await (await page.$('#add-files')).uploadFile(join(folder, 'NEW.BIN'));
    assert.deepEqual(await nextLines(page, before), ["error: Can't write set.zip: in.d88: it is inside an archive; take the image out of it first"]);
    assert.equal(await page.$$eval('#tree .mark-changed', (marks) => marks.length), 0);
    await namesShown(page, Object.keys(original));
  });

  test('a new image is the one --create makes, its disk named as -V names it', async () => {
    const { page } = opened;
    const cases = [
      { label: '', image: 'New disk.d88' },
      { label: 'MY DATA', image: 'New disk (2).d88' },
      { label: 'A DISK NAME TOO LONG', image: 'New disk (3).d88', refused: true },
    ];
    for (const { label, image, refused } of cases) {
      const before = (await shownLines(page)).join('\n');
      page.once('dialog', (dialog) => dialog.accept(label));
      await page.click('#new-image');
      const lines = await nextLines(page, before);
      assert.deepEqual(lines, commandLines(['--create', ...(label ? ['-V', label] : []), image]));
      if (refused) {
        assert.match(lines[0], /^error: the disk name /);
        continue;
      }
      await tableOf(page, image, 0);
      const saved = await download(opened, 'save-changed', image);
      assert.ok(saved.equals(readFileSync(join(folder, image))), image);
    }
  });
});
