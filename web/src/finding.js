// Images inside folders, found as TEVIGRAB -x finds them: names ending .d88, .d77 or .88d in
// any case, gzip's .gz after it or not, in sorted order, each under its path from the folder given on (the folder's own
// name first).

// True when the name is that of an image inside a folder.
export function isImageName(name) {
  return /\.(d88|d77|88d)(\.gz)?$/i.test(name);
}

// The paths in the order a walk that sorts each folder's names meets them.
export function sortedPaths(paths) {
  const parts = new Map(paths.map((path) => [path, path.split('/')]));
  return [...paths].sort((a, b) => {
    const left = parts.get(a);
    const right = parts.get(b);
    for (let i = 0; i < Math.min(left.length, right.length); ++i) {
      if (left[i] !== right[i]) return left[i] < right[i] ? -1 : 1;
    }
    return left.length - right.length;
  });
}

// Every entry of a folder of a drop; the browser gives them in batches.
function entriesOf(folder) {
  const reader = folder.createReader();
  const all = [];
  return new Promise((done, failed) => {
    const next = () =>
      reader.readEntries((batch) => {
        if (batch.length === 0) return done(all);
        all.push(...batch);
        next();
      }, failed);
    next();
  });
}

// The images below a dropped folder, sorted, each with its path from the folder's parent.
export async function imagesOfFolder(folder) {
  const found = [];
  const walk = async (entry) => {
    if (entry.isDirectory) {
      for (const inside of await entriesOf(entry)) await walk(inside);
    } else if (isImageName(entry.name)) {
      const file = await new Promise((got, failed) => entry.file(got, failed));
      found.push({ path: entry.fullPath.replace(/^\//, ''), file });
    }
  };
  await walk(folder);
  const byPath = new Map(found.map((image) => [image.path, image]));
  return sortedPaths([...byPath.keys()]).map((path) => byPath.get(path));
}
