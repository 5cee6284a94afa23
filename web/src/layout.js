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

// The folder the files of an image's disk go into: the image's own, or with several disks
// the disk's folder inside it.
export function volumeFolder(imagePath, disk, several) {
  const folder = folderOfImage(imagePath);
  return several ? `${folder}/disk${disk}` : folder;
}
