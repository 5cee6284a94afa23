// The path each image given to the page is shown under, its own among those open: the very
// same file given again is open already, one of the same name from elsewhere is numbered.
import { state } from './page_state.js';

// Whether two Files are the very same file: name, size, date and bytes.
async function sameFile(a, b) {
  if (a.name !== b.name || a.size !== b.size || a.lastModified !== b.lastModified) return false;
  try {
    const [left, right] = (await Promise.all([a.arrayBuffer(), b.arrayBuffer()])).map((bytes) => new Uint8Array(bytes));
    return left.every((byte, at) => byte === right[at]);
  } catch {
    return false; // one that cannot be read is not known to be the same
  }
}

// The path with a number n: an image's own name numbered where it stands alone, else the
// folder it came in (the first part of its path), as "Disk 1 (2).d88" and "Xanadu (2)/…".
function numbered(path, n) {
  const slash = path.indexOf('/');
  if (slash >= 0) return `${path.slice(0, slash)} (${n})${path.slice(slash)}`;
  // Before the extension, and before the one inside .gz: the .zip's folder is numbered too.
  let dot = path.lastIndexOf('.');
  if (dot > 0 && path.toLowerCase().endsWith('.gz')) dot = path.lastIndexOf('.', dot - 1);
  if (dot <= 0) return `${path} (${n})`;
  return `${path.slice(0, dot)} (${n})${path.slice(dot)}`;
}

// The images given, each under a path of its own: the very same file given again under its
// path is left out (and named in already), one of the same name from elsewhere gets a
// number. A folder given again from elsewhere is numbered as a whole, so that its images
// stay together.
export async function ownPaths(files, already) {
  const kept = [];
  for (const given of files) {
    const held = state.givenFiles.get(given.path);
    if (held && (await sameFile(held, given.file))) already.push(given.path);
    else kept.push(given);
  }
  const used = new Set(state.givenFiles.keys());
  const folderOf = (path) => (path.includes('/') ? path.slice(0, path.indexOf('/')) : null);
  const clashing = new Set(kept.filter(({ path }) => used.has(path)).map(({ path }) => folderOf(path)).filter(Boolean));
  const numbers = new Map(); // folder -> the number its images take
  const numberOf = (folder) => {
    if (!numbers.has(folder)) {
      let n = 2;
      while ([...used].some((path) => path.startsWith(`${folder} (${n})/`))) ++n;
      numbers.set(folder, n);
    }
    return numbers.get(folder);
  };
  return kept.map(({ path, file }) => {
    const folder = folderOf(path);
    let own = clashing.has(folder) ? numbered(path, numberOf(folder)) : path;
    for (let n = 2; used.has(own); ++n) own = numbered(path, n);
    used.add(own);
    return { path: own, file };
  });
}
