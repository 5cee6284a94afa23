// Where the page's .zip puts each image's files: as TEVIGRAB -x lays out its folders, a
// folder per image named after it (its path below the folder it was found in, for images
// inside a dropped folder), and a folder diskN inside it when the image holds several disks.

// The folder of the image at path: its file name less its last extension (and a ".gz"
// after it, for an image compressed with gzip); where that leaves no extension to take away
// or a name that is empty, "." or "..", the whole name with ".files" added.
export function folderOfImage(path) {
  const slash = path.lastIndexOf('/');
  const parent = path.slice(0, slash + 1);
  const name = path.slice(slash + 1);
  let stem = name;
  const inner = stem.lastIndexOf('.', stem.length - 4);
  if (/\.gz$/i.test(stem) && inner > 0) stem = stem.slice(0, -3);
  const dot = stem.lastIndexOf('.');
  if (dot > 0) stem = stem.slice(0, dot);
  return parent + (dot > 0 && stem !== '.' && stem !== '..' ? stem : name + '.files');
}

// The place of each of the images at paths, in order: its folder, the folder of each of its
// disks, and the image before it whose folder it would share (a folder holds one image's
// files, so that none replaces another's).
export function zipLayout(paths) {
  const owners = new Map();
  const places = new Map();
  for (const path of paths) {
    const folder = folderOfImage(path);
    const clash = owners.get(folder) || null;
    if (!clash) owners.set(folder, path);
    places.set(path, {
      folder,
      clash,
      folderOf: (disk, several) => (several ? `${folder}/disk${disk}` : folder),
    });
  }
  return places;
}
