// The page: opens images (picker, folder, drop) and closes them, tells how their reading goes,
// and joins its parts: the tree (tree.js), the chosen disk's table (table.js), its map
// (disk_map.js), the viewer (viewer.js), saving (saving.js), the changes (image_changes.js)
// and the check of everything (check_all.js). The worker and its readers do all reading; the
// page only shows and asks.
// The check of everything and the search of every image, whose controls it takes at load.
import './check_all.js';
import { listenMap } from './disk_map.js';
import { $ } from './dom.js';
import { fileOf, filesOfFolder } from './finding.js';
import { ImageChanges } from './image_changes.js';
import { ownPaths } from './own_paths.js';
import { state } from './page_state.js';
import { toWorker } from './protocol.js';
import { baseName, download } from './saving.js';
import { askForFiles, connectTable, extensionFault, filter, showAnswer } from './table.js';
import { connectTree, removeFromTree, showImage, unchoose } from './tree.js';
import { view } from './viewer.js';
import { ask, listen, tell } from './worker_link.js';

// The reading under way: how many images it has told of, of how many given since the
// reader last ran out of images.
let total = 0;
let done = 0;
// What the status says once reading ends, of images given again.
let notice = '';

listen(
  {
    queued(message) {
      // Every image is read again: the count starts afresh.
      done = 0;
      total = message.waiting;
      showProgress();
    },
    found(message) {
      // An archive stands for the images it holds.
      total += message.images - 1;
      showProgress();
    },
    image(message) {
      done += 1;
      if (!state.givenFiles.has(message.given)) return; // closed since it was given
      state.images.set(message.path, message.summary);
      state.givenAs.set(message.path, message.given);
      showImage(message.path);
      showProgress();
      if (state.chosen && state.chosen.path === message.path) askForFiles();
    },
    idle() {
      done = 0;
      total = 0;
      showProgress();
      // How the names of every image shown are read, once all are read that way.
      document.body.dataset.names = $('japanese').checked ? 'japanese' : 'stored';
      document.body.dataset.idle = String(Number(document.body.dataset.idle || 0) + 1);
    },
    files: showAnswer,
  },
  (event) => {
    $('status').textContent = `The reader stopped: ${event.message}`;
  },
);

function showProgress() {
  const progress = $('progress');
  const reading = done < total;
  progress.hidden = !reading;
  progress.max = Math.max(total, 1);
  progress.value = done;
  const count = state.images.size;
  const open = count === 0 ? '' : `${count} ${count === 1 ? 'image' : 'images'} open`;
  $('status').textContent = reading ? `${done} of ${total} images read…` : [open, notice].filter(Boolean).join(' · ');
  for (const id of ['save-all', 'save-jsonl', 'save-csv']) $(id).disabled = count === 0 || reading;
  $('close-all').disabled = state.givenFiles.size === 0;
  $('check-all').disabled = count === 0 || reading;
  keepToolbarStop();
}

// How many images go to the worker at once: handing a File over costs the page's thread
// about a third of a millisecond, and hundreds at once would hold it up (500 at once: a
// task of some 370 ms). 500 given 32 at a time were all shown some 40 ms later than 64 at
// a time, whose longest task is some 85 ms where it was 70.
const kFilesAtOnce = 64;

// Images given: each is read in the order given, under a path of its own, and goes to the
// worker kFilesAtOnce at a time, the page's thread free between them.
async function open(given, said = []) {
  if (given.length === 0 && said.length === 0) return;
  const already = [];
  const files = await ownPaths(given, already);
  const again = already.length === 0 ? '' : `${already.join(', ')} ${already.length === 1 ? 'is' : 'are'} open already`;
  notice = [...said, again].filter(Boolean).join(' · ');
  if (given.length === 0) {
    showProgress();
    return files;
  }
  $('drop-hint').hidden = true;
  for (const { path, file } of files) state.givenFiles.set(path, file);
  total += files.length;
  showProgress();
  document.body.dataset.given = String(Number(document.body.dataset.given || 0) + 1);
  for (let at = 0; at < files.length; at += kFilesAtOnce) {
    if (at > 0) await new Promise((resume) => setTimeout(resume, 0));
    tell(toWorker.open(files.slice(at, at + kFilesAtOnce)));
  }
  return files;
}

$('pick-files').addEventListener('change', (event) => {
  // Files picked one by one are tried as images whatever their names.
  open([...event.target.files].map((file) => ({ path: file.name, file })));
  event.target.value = '';
});

// The images among files at paths inside a folder, as -x finds them: their indices in the
// order -x finds them, and for a folder of none the words -x warns of it with.
function imagesAmong(paths) {
  return new Promise((found) => ask(toWorker.find(paths), (answer) => found({ images: answer.images || [], none: answer.none })));
}

$('pick-folder').addEventListener('change', async (event) => {
  const files = [...event.target.files];
  event.target.value = '';
  const { images, none } = await imagesAmong(files.map((file) => file.webkitRelativePath));
  open(images.map((index) => ({ path: files[index].webkitRelativePath, file: files[index] })), none ? [none] : []);
});

// Dropped files are tried as images; dropped folders are searched for images.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  event.preventDefault();
  dragDepth += 1;
  $('drop-cover').hidden = false;
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) $('drop-cover').hidden = true;
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  dragDepth = 0;
  $('drop-cover').hidden = true;
  if (changes.dropped(event)) return;
  const entries = [...event.dataTransfer.items]
    .map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null))
    .filter(Boolean);
  const files = [];
  const said = [];
  if (entries.length === 0) {
    for (const file of event.dataTransfer.files) files.push({ path: file.name, file });
  }
  for (const entry of entries) {
    if (!entry.isDirectory) {
      files.push({ path: entry.name, file: await fileOf(entry) });
      continue;
    }
    const inside = await filesOfFolder(entry);
    const { images, none } = await imagesAmong(inside.map((found) => found.path));
    if (none) said.push(none);
    for (const index of images) {
      files.push({ path: inside[index].path, file: await fileOf(inside[index].entry) });
    }
  }
  open(files, said);
});

$('japanese').addEventListener('change', (event) => {
  tell(toWorker.names(event.target.checked));
});

// Closes the images at paths: gone from the tree, the worker and the saves.
function closeImages(paths) {
  if (paths.length === 0) return;
  tell(toWorker.close(paths));
  changes.forget(paths);
  for (const path of paths) {
    state.images.delete(path);
    // An archive is closed with the last of its images.
    const given = state.givenAs.get(path) ?? path;
    state.givenAs.delete(path);
    if (![...state.givenAs.values()].includes(given)) state.givenFiles.delete(given);
  }
  removeFromTree(paths);
  if (state.chosen && !state.images.has(state.chosen.path)) unchoose();
  $('drop-hint').hidden = state.images.size > 0;
  notice = '';
  showProgress();
}

$('close-all').addEventListener('click', () => closeImages([...new Set([...state.givenFiles.keys(), ...state.images.keys()])]));

// The toolbar is one stop of the Tab key, at the item last used; the arrow keys, Home and
// End move along it.
const toolbar = document.querySelector('[role="toolbar"]');
const toolbarItems = () => [...toolbar.querySelectorAll('input, button')].filter((item) => !item.disabled);

function toolbarStop(item) {
  for (const other of toolbar.querySelectorAll('input, button')) other.tabIndex = other === item ? 0 : -1;
}

// The stop moves to the first item when its own item can no longer be used.
function keepToolbarStop() {
  const stop = toolbar.querySelector('[tabindex="0"]');
  if (!stop || stop.disabled) toolbarStop(toolbarItems()[0]);
}

keepToolbarStop();
toolbar.addEventListener('keydown', (event) => {
  const items = toolbarItems();
  const at = items.indexOf(event.target);
  const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: items.length - 1 }[event.key];
  if (at < 0 || to === undefined) return;
  event.preventDefault();
  const item = items[(to + items.length) % items.length];
  toolbarStop(item);
  item.focus();
});
toolbar.addEventListener('focusin', (event) => toolbarStop(event.target));

// The parts that lead to one another: a row, a sector or a line of the check to the viewer, an
// item of the tree to its images' closing and changes' marks, the table to the changes' buttons.
listenMap(view);
connectTree({ marks: (path) => changes.marks(path), close: closeImages });
connectTable({ view, drawn: () => changes.updateButtons() });

// Changes to the chosen disk's volume, made as TEVIGRAB makes them (image_changes.js).
const changes = new ImageChanges(
  {
    ask,
    chosen: () => state.chosen,
    picked: () => state.rows.filter((file) => state.picked.has(file.number)),
    filter: () => (extensionFault() ? null : filter()),
    open,
    // The file numbers picked name other files once the directory changes.
    replaced: (path, file) => {
      state.givenFiles.set(path, file);
      state.picked.clear();
    },
    showImage,
    download,
    baseName,
  },
  {
    add: $('add-files'),
    delete: $('delete-files'),
    deleteMatching: $('delete-matching'),
    keepOld: $('keep-old'),
    nameEach: $('name-each'),
    ignoreProtection: $('ignore-protection'),
    rename: $('rename-file'),
    save: $('save-changed'),
    create: $('new-image'),
    lines: $('change-lines'),
    dropTarget: '#disk .table-frame',
  },
);
changes.listen();
