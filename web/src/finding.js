// The files inside a folder dropped on the page, each with its path from the folder's parent,
// as -x names them below a folder it is given; which of them are images, and in what order,
// the readers tell as -x would (see worker.js).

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

// The files below a dropped folder: { path, entry } for each, the File asked for only of
// those that are opened.
export async function filesOfFolder(folder) {
  const found = [];
  const walk = async (entry) => {
    if (entry.isDirectory) {
      for (const inside of await entriesOf(entry)) await walk(inside);
    } else {
      found.push({ path: entry.fullPath.replace(/^\//, ''), entry });
    }
  };
  await walk(folder);
  return found;
}

// The File of a dropped file's entry.
export function fileOf(entry) {
  return new Promise((got, failed) => entry.file(got, failed));
}
