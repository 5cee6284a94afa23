// The notices that the licences of the page's libraries ask for are in the page, whole,
// and a user finds them there: the licence file of each package it bundles, and the
// notices of the libraries inside libarchive-wasm's WebAssembly.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openPage, pagePath } from './support.mjs';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const notices = join(web, 'notices');
const escaped = (text) => text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');

test('the page holds the whole notice of every library it carries', () => {
  const html = readFileSync(pagePath, 'utf8');
  const texts = [
    ...['fflate', 'crc-32', '@noble/hashes'].map((name) => [name, readFileSync(join(web, 'node_modules', name, 'LICENSE'), 'utf8')]),
    ...readdirSync(notices).map((name) => [name, readFileSync(join(notices, name), 'utf8')]),
  ];
  for (const [name, text] of texts) assert.ok(html.includes(escaped(text.trim())), name);
});

test('the notices are a few closed words at the end of the status line, each library named', async () => {
  const opened = await openPage();
  try {
    const about = await opened.page.$eval('#about', (details) => ({
      open: details.open,
      summary: details.querySelector('summary').textContent,
      libraries: [...details.querySelectorAll('.notices summary')].map((summary) => summary.textContent),
    }));
    assert.equal(about.open, false);
    assert.equal(about.summary, 'About and licences');
    for (const library of ['fflate ', 'crc-32 ', '@noble/hashes ', 'libarchive-wasm ', 'libarchive 3.7.7, inside libarchive-wasm (BSD-2-Clause)', 'zlib 1.3.1, inside libarchive-wasm (Zlib)', 'liblzma 5.6.4, inside libarchive-wasm (0BSD)', 'bzip2 1.0.8, inside libarchive-wasm (bzip2-1.0.6)']) {
      assert.ok(about.libraries.some((shown) => shown.startsWith(library)), `${library} in ${about.libraries.join(', ')}`);
    }
    assert.deepEqual(opened.requests, []);
  } finally {
    await opened.close();
  }
});
