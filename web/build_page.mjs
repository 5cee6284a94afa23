// Bundles the page into one HTML file: the reader (with the WebAssembly core inside it) as
// the text of a Blob inside the worker, the worker as the text of a Blob inside the page's
// script, the script and the styles inline, nothing fetched from anywhere.
// Usage: node build_page.mjs CORE.js VERSION OUTPUT.html
import * as esbuild from 'esbuild';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const [core, version, output] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const source = (name) => join(here, 'src', name);
// The packages that the bundles take code from: each one's folder by its name.
const bundled = new Map();

async function bundle(entry, plugins = []) {
  const result = await esbuild.build({
    entryPoints: [entry],
    bundle: true,
    format: 'iife',
    minify: true,
    write: false,
    target: 'es2022',
    legalComments: 'none',
    alias: { 'tevigrab-core': core },
    // Emscripten's factory asks where its script lies; in a Blob it lies nowhere.
    define: { 'import.meta.url': 'undefined' },
    logLevel: 'warning',
    // libarchive-wasm's WebAssembly goes inside the reader; its module asks for node's
    // own modules only when it runs in node.
    loader: { '.wasm': 'binary' },
    external: ['fs', 'path', 'crypto'],
    plugins,
    metafile: true,
  });
  for (const input of Object.keys(result.metafile.inputs)) {
    const from = input.match(/^(.*node_modules\/)((?:@[^/]+\/)?[^/]+)\//);
    if (from) bundled.set(from[2], resolve(from[1], from[2]));
  }
  return result.outputFiles[0].text;
}

// A bundle imported by another as the text of the module named name.
function asText(name, text) {
  return {
    name,
    setup(build) {
      build.onResolve({ filter: new RegExp(`^${name}$`) }, () => ({ path: name, namespace: name }));
      build.onLoad({ filter: /.*/, namespace: name }, () => ({ contents: text, loader: 'text' }));
    },
  };
}

const reader = await bundle(source('reader.js'));
const worker = await bundle(source('worker.js'), [asText('reader-source', reader)]);
const script = await bundle(source('page.js'), [asText('worker-source', worker)]);
const styles = readFileSync(source('page.css'), 'utf8');

// The notices the licences of what the page carries ask for, their texts whole: each
// package bundled with the licence file it ships (or, where it ships none, the one in
// notices/), then the libraries inside libarchive-wasm's WebAssembly, as its
// archive_version_details() names them.
const insideLibarchiveWasm = [
  ['libarchive 3.7.7', 'BSD-2-Clause', 'libarchive.txt'],
  ['zlib 1.3.1', 'Zlib', 'zlib.txt'],
  ['liblzma 5.6.4', '0BSD', 'liblzma.txt'],
  ['bzip2 1.0.8', 'bzip2-1.0.6', 'bzip2.txt'],
];
const notice = (name) => readFileSync(join(here, 'notices', name), 'utf8');
function packageNotice([name, folder]) {
  const { version, license } = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'));
  const file = readdirSync(folder).find((entry) => /^(licen[cs]e|copying)(\.(md|txt))?$/i.test(entry));
  const own = join(here, 'notices', `${name.replace('/', '-')}.txt`);
  if (!file && !existsSync(own)) throw new Error(`${name} ships no licence text: give one in notices/`);
  return [`${name} ${version}`, license, file ? readFileSync(join(folder, file), 'utf8') : readFileSync(own, 'utf8')];
}
const escaped = (text) => text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');
const notices = [
  ...[...bundled].sort(([one], [other]) => one.localeCompare(other)).map(packageNotice),
  ...insideLibarchiveWasm.map(([name, license, file]) => [`${name}, inside libarchive-wasm`, license, notice(file)]),
]
  .map(([name, license, text]) => `<details><summary>${escaped(name)} (${escaped(license)})</summary><pre>${escaped(text.trim())}</pre></details>`)
  .join('\n');
// A "</script" inside the script would end its element early.
const inline = (text) => text.replaceAll('</script', '<\\/script');
const html = readFileSync(source('page.html'), 'utf8')
  .replace('@VERSION@', version)
  .replace('/*@STYLES@*/', () => styles)
  .replace('/*@SCRIPT@*/', () => inline(script))
  .replace('<!--@NOTICES@-->', () => notices);
writeFileSync(output, html);
