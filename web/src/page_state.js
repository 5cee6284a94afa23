// What the page holds of the images given and of the disk shown, which its parts (the
// tree, the table, the map, the viewer, saving) read and change.
export const state = {
  // Every image given, by path, in the order given: its summary once read.
  images: new Map(),
  // The File given for each image's path, to tell the very same file given again from
  // another of its name.
  givenFiles: new Map(),
  // The path each image was given under: its own, or its archive's.
  givenAs: new Map(),
  chosen: null, // { path, disk } of the disk whose table is shown
  rows: [], // the chosen disk's files, as the worker sent them
  allFiles: [], // every file of the chosen disk, whatever the filter takes
  volume: null, // the chosen disk's record, with what each of its sectors gave
  picked: new Set(), // file numbers of the chosen disk picked for saving
  viewed: null, // file number shown in the viewer
  pendingFile: null, // the file to show once the chosen disk's table comes
};

// The record of the chosen disk, as the tree has it; null when none is chosen.
export function chosenDisk() {
  const summary = state.chosen && state.images.get(state.chosen.path);
  return summary ? summary.disks.find((disk) => disk.disk === state.chosen.disk) : null;
}
