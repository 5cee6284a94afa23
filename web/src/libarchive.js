// libarchive built for the browser (libarchive-wasm, MIT), its WebAssembly inside the page
// so that nothing is fetched: the page works from file:// as from a server.
import createLibarchive from 'libarchive-wasm/dist/libarchive.js';
import { wrapLibarchiveWasm } from 'libarchive-wasm/dist/wrapLibarchiveWasm.js';
import wasmBinary from 'libarchive-wasm/dist/libarchive.wasm';

// What libarchive's archive for reading holds first.
export const kReadMagic = 0xdeb0c5;

// libarchive's functions, once its module has started, and its names as they are stored.
export async function loadLibarchive() {
  const library = wrapLibarchiveWasm(await createLibarchive({ wasmBinary }));
  return { ...library, names: storedNames(library.module) };
}

// Where an archive of libarchive's keeps the charset its names are converted to and from
// (current_code): after the message it keeps (error, then error_string), which an archive
// read past its end has; -1 when it is not found there.
function charsetField(module) {
  const held = module._malloc(1);
  const reading = held === 0 ? 0 : module._archive_read_new_memory(held, 0, 0);
  let field = -1;
  if (reading !== 0) {
    module._archive_read_next_entry(reading);
    module._archive_read_next_entry(reading);
    const message = module._archive_error_string(reading);
    const words = module.HEAPU32.subarray(reading >> 2, (reading >> 2) + 16);
    for (let at = 0; message !== 0 && words[0] === kReadMagic && at + 4 < words.length; ++at) {
      if (words[at] !== message || words[at + 1] !== message) continue;
      if (words[at + 4] === 0) field = (at + 4) * 4;
      break;
    }
    module._archive_read_free(reading);
  }
  module._free(held);
  return field;
}

// A text of libarchive's memory at its end, as C keeps it.
function heldString(module, text) {
  const bytes = new TextEncoder().encode(`${text}\0`);
  const held = module._malloc(bytes.length);
  if (held !== 0) module.HEAPU8.set(bytes, held);
  return held;
}

// The bytes of a name libarchive gives as UTF-8 at where, up to its end.
function utf8At(module, where) {
  const end = module.HEAPU8.indexOf(0, where);
  return module.HEAPU8.slice(where, end < 0 ? where : end);
}

// Names as their archives store them, where libarchive-wasm by itself runs libarchive in
// the C locale and gives names only as UTF-8 converted from ASCII: 7z's UTF-16 names came
// out as '*'s, and a name of bytes that are not ASCII (tar, lzh) not at all. Each archive
// is given a charset of its own instead, UTF-8, so that libarchive converts UTF-16 names
// to it; an entry converts its names in its archive's charset once it points to its
// archive (libarchive clears that pointer at every header). A name that is no UTF-8 is
// asked for once more in ISO-8859-1, which gives its bytes one for one, for the core to
// read as it reads stored names. Should the charset's place not be found (another
// libarchive), names are as libarchive-wasm gives them.
function storedNames(module) {
  const field = charsetField(module);
  const utf8 = field < 0 ? 0 : heldString(module, 'UTF-8');
  const bytewise = field < 0 ? 0 : heldString(module, 'ISO-8859-1');
  const found = utf8 !== 0 && bytewise !== 0;
  const setCharset = (reading, charset) => {
    if (found) module.HEAPU32[(reading + field) >> 2] = charset;
  };
  return {
    // Gives reading, just opened, its charset.
    opened: (reading) => setCharset(reading, utf8),
    // Takes it back before reading is freed, as it is none of libarchive's to free.
    closing: (reading) => setCharset(reading, 0),
    // The bytes of a name of entry, the header at hand of reading, as get(entry) gives it
    // (a function of libarchive's that gives a name as UTF-8); null where there is none.
    of(reading, entry, get) {
      if (found) module.HEAPU32[entry >> 2] = reading;
      const asUtf8 = get(entry);
      if (asUtf8 !== 0 || !found) return asUtf8 === 0 ? null : utf8At(module, asUtf8);
      setCharset(reading, bytewise);
      const asBytes = get(entry);
      setCharset(reading, utf8);
      if (asBytes === 0) return null;
      return Uint8Array.from(new TextDecoder().decode(utf8At(module, asBytes)), (character) => character.codePointAt(0));
    },
  };
}
