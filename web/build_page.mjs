// Bundles the page into one HTML file: the reader (with the WebAssembly core inside it) as
// the text of a Blob inside the worker, the worker as the text of a Blob inside the page's
// script, the script and the styles inline, nothing fetched from anywhere.
// Usage: node build_page.mjs CORE.js VERSION OUTPUT.html
import * as esbuild from 'esbuild';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [core, version, output] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const source = (name) => join(here, 'src', name);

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
  });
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
// A "</script" inside the script would end its element early.
const inline = (text) => text.replaceAll('</script', '<\\/script');
const html = readFileSync(source('page.html'), 'utf8')
  .replace('@VERSION@', version)
  .replace('/*@STYLES@*/', () => styles)
  .replace('/*@SCRIPT@*/', () => inline(script));
writeFileSync(output, html);
