// libarchive built for the browser (libarchive-wasm, MIT), its WebAssembly inside the page
// so that nothing is fetched: the page works from file:// as from a server.
import createLibarchive from 'libarchive-wasm/dist/libarchive.js';
import { wrapLibarchiveWasm } from 'libarchive-wasm/dist/wrapLibarchiveWasm.js';
import wasmBinary from 'libarchive-wasm/dist/libarchive.wasm';

// libarchive's functions, once its module has started.
export async function loadLibarchive() {
  return wrapLibarchiveWasm(await createLibarchive({ wasmBinary }));
}
