// The page: opens images (picker, folder, drop), shows the tree of images and disks, the
// directory of the chosen disk as a table, a file's bytes, and saves what the user asks
// for. The worker and its readers do all reading; this side only shows and asks.
import { listenMap, showMap } from './disk_map.js';
import { $, plural, statusList, text } from './dom.js';
import { fileOf, filesOfFolder } from './finding.js';
import { ImageChanges } from './image_changes.js';
import { state } from './page_state.js';
import { toWorker } from './protocol.js';
import { baseName, download } from './saving.js';
import { askForFiles, connectTable, extensionFault, filter, showAnswer, showTable } from './table.js';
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
async function ownPaths(files, already) {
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

// Images given: each is read in the order given, under a path of its own. They go to the
// worker a few dozen at a time: handing a File over costs the page's thread about a third
// of a millisecond, and hundreds at once would hold it up.
async function open(given) {
  if (given.length === 0) return;
  $('drop-hint').hidden = true;
  const already = [];
  const files = await ownPaths(given, already);
  notice = already.length === 0 ? '' : `${already.join(', ')} ${already.length === 1 ? 'is' : 'are'} open already`;
  for (const { path, file } of files) state.givenFiles.set(path, file);
  total += files.length;
  showProgress();
  document.body.dataset.given = String(Number(document.body.dataset.given || 0) + 1);
  for (let at = 0; at < files.length; at += 32) {
    if (at > 0) await new Promise((resume) => setTimeout(resume, 0));
    tell(toWorker.open(files.slice(at, at + 32)));
  }
  return files;
}

$('pick-files').addEventListener('change', (event) => {
  // Files picked one by one are tried as images whatever their names.
  open([...event.target.files].map((file) => ({ path: file.name, file })));
  event.target.value = '';
});

// The images among files at paths inside a folder, as -x finds them: their indices in the
// order -x finds them.
function imagesAmong(paths) {
  return new Promise((found) => ask(toWorker.find(paths), (answer) => found(answer.images || [])));
}

$('pick-folder').addEventListener('change', async (event) => {
  const files = [...event.target.files];
  event.target.value = '';
  const images = await imagesAmong(files.map((file) => file.webkitRelativePath));
  open(images.map((index) => ({ path: files[index].webkitRelativePath, file: files[index] })));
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
  if (entries.length === 0) {
    for (const file of event.dataTransfer.files) files.push({ path: file.name, file });
  }
  for (const entry of entries) {
    if (!entry.isDirectory) {
      files.push({ path: entry.name, file: await fileOf(entry) });
      continue;
    }
    const inside = await filesOfFolder(entry);
    for (const index of await imagesAmong(inside.map((found) => found.path))) {
      files.push({ path: inside[index].path, file: await fileOf(inside[index].entry) });
    }
  }
  open(files);
});

$('japanese').addEventListener('change', (event) => {
  tell(toWorker.names(event.target.checked));
});

// The tree: the folders the images came from, each image in its folder, its disks inside it.
const tree = $('tree');

const folderOf = (path) => path.slice(0, Math.max(path.lastIndexOf('/'), 0));
const depthOf = (path) => (path === '' ? 0 : path.split('/').length);

// The button that closes an item of the tree; Delete does the same on the item.
function closeButton(what) {
  const button = text('button', 'close', '×');
  button.type = 'button';
  button.tabIndex = -1;
  button.title = `Close ${what}`;
  button.setAttribute('aria-label', `Close ${what}`);
  return button;
}

// The group that holds the items of folder ('' is the tree itself), made as needed.
function groupOf(folder) {
  if (folder === '') return tree;
  let item = tree.querySelector(`[data-folder="${CSS.escape(folder)}"]`);
  if (!item) {
    item = document.createElement('li');
    item.setAttribute('role', 'treeitem');
    item.setAttribute('aria-expanded', 'true');
    item.setAttribute('aria-level', String(depthOf(folder)));
    item.style.setProperty('--level', item.getAttribute('aria-level'));
    item.setAttribute('aria-keyshortcuts', 'Delete');
    item.dataset.folder = folder;
    item.tabIndex = tree.querySelector('[tabindex="0"]') ? -1 : 0;
    const row = text('span', 'row', folder.slice(folder.lastIndexOf('/') + 1));
    row.append(' ', text('span', 'note counts', ''), closeButton(folder));
    const group = document.createElement('ul');
    group.setAttribute('role', 'group');
    item.append(row, group);
    groupOf(folderOf(folder)).append(item);
  }
  return item.querySelector(':scope > [role="group"]');
}

function imageItem(path) {
  let item = tree.querySelector(`[data-image][data-path="${CSS.escape(path)}"]`);
  if (!item) {
    item = document.createElement('li');
    item.setAttribute('role', 'treeitem');
    item.dataset.path = path;
    item.dataset.image = '';
    item.setAttribute('aria-level', String(depthOf(path)));
    item.style.setProperty('--level', item.getAttribute('aria-level'));
    item.setAttribute('aria-keyshortcuts', 'Delete');
    item.tabIndex = tree.querySelector('[tabindex="0"]') ? -1 : 0;
    groupOf(folderOf(path)).append(item);
  }
  return item;
}

// The words for a disk in the tree: its name, media, protection and volume.
function diskWords(disk) {
  if (disk.error) return { label: `Disk ${disk.disk}`, note: disk.error, error: true };
  const name = disk.name ? ` “${disk.name}”` : '';
  const protection = disk.write_protected ? ', write-protected' : '';
  const volume = disk.tevi_dos
    ? `TEVI-DOS, ${disk.files} ${disk.files === 1 ? 'file' : 'files'}`
    : disk.why || 'no TEVI-DOS volume';
  return { label: `Disk ${disk.disk}${name}`, note: `${disk.media}${protection} · ${volume}`, error: !disk.tevi_dos };
}

// The marks of a disk: what of it is damaged, incomplete or holds no volume, each with why.
function diskMarks(disk) {
  const marks = [];
  if (disk.error) return [{ kind: 'unreadable', why: disk.error }];
  if (!disk.tevi_dos) return [{ kind: 'no-volume', why: disk.why || 'no TEVI-DOS volume' }];
  const damaged = [];
  if (disk.directory_damaged_statuses && disk.directory_damaged_statuses.length > 0) {
    damaged.push(`the directory comes from damaged sectors (status ${statusList(disk.directory_damaged_statuses)})`);
  }
  if (disk.damaged_files > 0) damaged.push(`${plural(disk.damaged_files, 'file has', 'files have')} damaged bytes`);
  if (damaged.length > 0) marks.push({ kind: 'damaged', why: damaged.join('; ') });
  const incomplete = [];
  if (disk.directory_complete === false) incomplete.push('the directory could not be read to its end');
  if (disk.unread_files > 0) incomplete.push(`${plural(disk.unread_files, 'file lacks', 'files lack')} bytes that could not be read`);
  if (incomplete.length > 0) marks.push({ kind: 'incomplete', why: incomplete.join('; ') });
  return marks;
}

// The marks of an image: its own and its disks', one of each kind.
function imageMarks(summary) {
  const image = summary.image;
  if (image.error) return [{ kind: 'unreadable', why: image.error }];
  const marks = [];
  if (image.problem) marks.push({ kind: 'incomplete', why: image.problem });
  for (const disk of summary.disks) {
    for (const mark of diskMarks(disk)) {
      const why = summary.disks.length > 1 ? `disk ${disk.disk}: ${mark.why}` : mark.why;
      const same = marks.find((other) => other.kind === mark.kind);
      if (same) same.why += `; ${why}`;
      else marks.push({ kind: mark.kind, why });
    }
  }
  // The page's walk puts no file anywhere, so nothing refuses a volume: an image that
  // stopped read none.
  if (summary.stop) {
    const noVolume = marks.filter((mark) => mark.kind === 'no-volume');
    if (noVolume.length === 0) marks.push({ kind: 'no-volume', why: 'no TEVI-DOS volume' });
  } else {
    // Where some disk holds a volume, the others' lack of one is no damage of the image.
    return marks.filter((mark) => mark.kind !== 'no-volume');
  }
  return marks;
}

const markWords = { damaged: 'damaged', incomplete: 'incomplete', unreadable: 'unreadable', 'no-volume': 'no volume' };
const markSymbols = { damaged: '▲', incomplete: '◐', unreadable: '✖', 'no-volume': '○' };

// The marks as the tree shows them: a symbol, the reason on hover, the words for screen
// readers; and as words for the item's label.
function markElements(marks) {
  return marks.map((mark) => {
    const element = text('span', `mark mark-${mark.kind}`, markSymbols[mark.kind]);
    element.title = `${markWords[mark.kind]}: ${mark.why}`;
    element.append(text('span', 'visually-hidden', ` ${markWords[mark.kind]}: ${mark.why}`));
    return element;
  });
}
const markLabel = (marks) => marks.map((mark) => `${markWords[mark.kind]}: ${mark.why}`).join('; ');

function showImage(path) {
  const summary = state.images.get(path);
  const item = imageItem(path);
  const expanded = item.getAttribute('aria-expanded') !== 'false';
  item.replaceChildren();
  const name = path.slice(path.lastIndexOf('/') + 1);
  const row = text('span', 'row', name);
  row.append(...changes.marks(path));
  item.append(row);
  const image = summary.image;
  const marks = imageMarks(summary);
  item.dataset.marks = marks.map((mark) => mark.kind).join(' ');
  if (image.error) {
    row.append(' ', ...markElements(marks), ' ', text('span', 'note error', image.error), closeButton(path));
    item.removeAttribute('aria-expanded');
    item.setAttribute('aria-label', `${name}: ${image.error}`);
    showFolderCounts(folderOf(path));
    return;
  }
  const words = [plural(summary.disks.length, 'disk', 'disks')];
  if (image.problem) words.push(image.problem);
  if (image.warning) words.push(image.warning);
  if (summary.stop) words.push('no TEVI-DOS volume');
  const note = words.join(' · ');
  row.append(' ', ...markElements(marks), ' ', text('span', summary.stop ? 'note error' : 'note', note), closeButton(path));
  item.setAttribute('aria-label', [`${name}, ${note}`, markLabel(marks)].filter(Boolean).join('; '));
  showFolderCounts(folderOf(path));
  if (summary.disks.length === 0) {
    item.removeAttribute('aria-expanded');
    return;
  }
  item.setAttribute('aria-expanded', expanded ? 'true' : 'false');
  const group = document.createElement('ul');
  group.setAttribute('role', 'group');
  for (const disk of summary.disks) {
    const words = diskWords(disk);
    const diskMarked = diskMarks(disk);
    const child = document.createElement('li');
    child.setAttribute('role', 'treeitem');
    child.setAttribute('aria-level', String(depthOf(path) + 1));
    child.style.setProperty('--level', String(depthOf(path) + 1));
    child.tabIndex = -1;
    child.dataset.path = path;
    child.dataset.disk = disk.disk;
    child.dataset.marks = diskMarked.map((mark) => mark.kind).join(' ');
    child.setAttribute('aria-label', [`${words.label}, ${words.note}`, markLabel(diskMarked)].filter(Boolean).join('; '));
    const line = text('span', 'row', words.label);
    line.append(' ', ...markElements(diskMarked), ' ', text('span', words.error ? 'note error' : 'note', words.note));
    child.append(line);
    if (state.chosen && state.chosen.path === path && state.chosen.disk === disk.disk) child.setAttribute('aria-selected', 'true');
    group.append(child);
  }
  item.append(group);
  // The first image with a volume opens by itself, so that a single image needs no click.
  if (!state.chosen) {
    const first = summary.disks.find((disk) => disk.tevi_dos);
    if (first) choose(path, first.disk);
  }
}

// The counts of folder and of every folder around it: images, disks, and images marked.
function showFolderCounts(folder) {
  for (let at = folder; at !== ''; at = folderOf(at)) {
    const item = tree.querySelector(`[data-folder="${CSS.escape(at)}"]`);
    if (!item) continue;
    const inside = [...state.images].filter(([path]) => path.startsWith(`${at}/`)).map(([, summary]) => summary);
    const disks = inside.reduce((sum, summary) => sum + summary.disks.length, 0);
    const marked = inside.filter((summary) => imageMarks(summary).length > 0).length;
    const words = [plural(inside.length, 'image', 'images'), plural(disks, 'disk', 'disks')];
    if (marked > 0) words.push(`${marked} with problems`);
    item.querySelector(':scope > .row > .counts').textContent = words.join(' · ');
    item.setAttribute('aria-label', `${at.slice(at.lastIndexOf('/') + 1)}, ${words.join(', ')}`);
  }
}

// Closes the images at paths: gone from the tree, the worker and the saves.
function closeImages(paths) {
  if (paths.length === 0) return;
  tell(toWorker.close(paths));
  changes.forget(paths);
  const folders = new Set();
  for (const path of paths) {
    state.images.delete(path);
    // An archive is closed with the last of its images.
    const given = state.givenAs.get(path) ?? path;
    state.givenAs.delete(path);
    if (![...state.givenAs.values()].includes(given)) state.givenFiles.delete(given);
    const item = tree.querySelector(`[data-image][data-path="${CSS.escape(path)}"]`);
    if (item) item.remove();
    folders.add(folderOf(path));
  }
  // A folder left with nothing in it goes too.
  for (const item of [...tree.querySelectorAll('[data-folder]')].reverse()) {
    if (!item.querySelector('[data-image]')) item.remove();
  }
  for (const folder of folders) showFolderCounts(folder);
  if (state.chosen && !state.images.has(state.chosen.path)) unchoose();
  if (!tree.querySelector('[tabindex="0"]')) {
    const first = tree.querySelector('[role="treeitem"]');
    if (first) first.tabIndex = 0;
  }
  $('drop-hint').hidden = state.images.size > 0;
  notice = '';
  showProgress();
}

// The paths of the images an item of the tree stands for: an image's own, or a folder's.
function imagesOfItem(item) {
  if (item.dataset.folder !== undefined) return [...state.images.keys(), ...state.givenFiles.keys()].filter((path, at, all) => all.indexOf(path) === at && path.startsWith(`${item.dataset.folder}/`));
  return [item.dataset.path];
}

$('close-all').addEventListener('click', () => closeImages([...new Set([...state.givenFiles.keys(), ...state.images.keys()])]));

function visibleItems() {
  return [...tree.querySelectorAll('[role="treeitem"]')].filter((item) => item.offsetParent !== null);
}

function focusItem(item) {
  for (const other of tree.querySelectorAll('[tabindex="0"]')) other.tabIndex = -1;
  item.tabIndex = 0;
  item.focus();
}

// Chooses the disk of the image at path: its table is shown.
function choose(path, disk) {
  state.chosen = { path, disk };
  state.picked.clear();
  state.viewed = null;
  for (const item of tree.querySelectorAll('[aria-selected]')) item.removeAttribute('aria-selected');
  const item = tree.querySelector(`[data-path="${CSS.escape(path)}"][data-disk="${disk}"]`);
  if (item) item.setAttribute('aria-selected', 'true');
  const summary = state.images.get(path);
  const record = summary.disks.find((candidate) => candidate.disk === disk);
  const several = summary.disks.length > 1;
  $('disk-title').textContent = several ? `${path} — disk ${disk}` : path;
  $('disk-notes').replaceChildren(...diskNotes(record));
  $('save-disk').disabled = !record.tevi_dos;
  $('save-image').disabled = false;
  $('viewer-title').textContent = 'No file chosen';
  $('hex').textContent = '';
  // The table takes the height there is until a file is chosen.
  $('viewer').hidden = true;
  delete $('files').dataset.shows;
  state.rows = [];
  state.allFiles = [];
  state.volume = null;
  showTable();
  showMap();
  askForFiles();
}

// No disk is chosen: its image was closed.
function unchoose() {
  state.chosen = null;
  state.volume = null;
  state.picked.clear();
  state.viewed = null;
  $('disk-title').textContent = 'No disk chosen';
  $('disk-notes').replaceChildren();
  $('save-disk').disabled = true;
  $('save-image').disabled = true;
  $('viewer').hidden = true;
  state.rows = [];
  showTable();
  showMap();
}

// What the table's heading says of the disk: its media, and the directory's own damage.
function diskNotes(disk) {
  const words = diskWords(disk);
  const notes = [text('span', words.error ? 'error' : '', words.note)];
  if (disk.tevi_dos && disk.directory_complete === false) {
    notes.push(text('span', 'error', ' · The directory could not be read to its end: files after the last one shown are missing.'));
  }
  if (disk.tevi_dos && disk.directory_damaged_statuses && disk.directory_damaged_statuses.length > 0) {
    notes.push(text('span', 'error', ` · The directory comes from damaged sectors (status ${statusList(disk.directory_damaged_statuses)}).`));
  }
  return notes;
}

tree.addEventListener('click', (event) => {
  const item = event.target.closest('[role="treeitem"]');
  if (!item) return;
  if (event.target.closest('button.close')) {
    closeImages(imagesOfItem(item));
    return;
  }
  focusItem(item);
  activate(item, true);
});

// Enter or a click: a disk is chosen, an image opens or closes.
function activate(item, toggle) {
  if (item.dataset.disk !== undefined) {
    choose(item.dataset.path, Number(item.dataset.disk));
  } else if (item.hasAttribute('aria-expanded') && toggle) {
    item.setAttribute('aria-expanded', item.getAttribute('aria-expanded') === 'true' ? 'false' : 'true');
  }
}

tree.addEventListener('keydown', (event) => {
  const item = event.target.closest('[role="treeitem"]');
  if (!item) return;
  const items = visibleItems();
  const at = items.indexOf(item);
  const expanded = item.getAttribute('aria-expanded');
  switch (event.key) {
    case 'ArrowDown':
      if (at + 1 < items.length) focusItem(items[at + 1]);
      break;
    case 'ArrowUp':
      if (at > 0) focusItem(items[at - 1]);
      break;
    case 'Home':
      focusItem(items[0]);
      break;
    case 'End':
      focusItem(items[items.length - 1]);
      break;
    case 'ArrowRight':
      if (expanded === 'false') item.setAttribute('aria-expanded', 'true');
      else if (expanded === 'true') focusItem(item.querySelector('[role="treeitem"]'));
      break;
    case 'ArrowLeft':
      if (expanded === 'true') item.setAttribute('aria-expanded', 'false');
      else if (item.parentElement.closest('[role="treeitem"]')) focusItem(item.parentElement.closest('[role="treeitem"]'));
      break;
    case 'Enter':
    case ' ':
      activate(item, true);
      break;
    case 'Delete': {
      if (item.dataset.disk !== undefined) return;
      const next = items[at + 1] || items[at - 1];
      closeImages(imagesOfItem(item));
      if (next && next.isConnected) focusItem(next);
      break;
    }
    default:
      return;
  }
  event.preventDefault();
});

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

listenMap(view);
connectTable({ view, drawn: () => changes.updateButtons() });

// The check of everything: every problem line of every open image, as TEVIGRAB -x -t lists
// them, each leading to its image and file; and a search of the file names of every image.
function showReport(shown) {
  $('report').hidden = !shown;
  document.querySelector('main').classList.toggle('reporting', shown);
}

// Where a line of the check leads: its image, the disk it names and the file it names.
function placeOf(line, { path, files }) {
  const rest = line.replace(/^(error|warning): /, '');
  const disks = state.images.get(path).disks;
  let disk = disks.find((candidate) => candidate.tevi_dos) || disks[0];
  let after = null;
  if (rest.startsWith(`${path}: `)) after = rest.slice(path.length + 2);
  const several = /^ disk (\d+): /.exec(rest.slice(path.length));
  if (rest.startsWith(path) && several) {
    disk = disks.find((candidate) => candidate.disk === Number(several[1])) || disk;
    after = rest.slice(path.length + several[0].length);
  }
  if (!disk) return { path };
  const named = after === null ? null : files
    .filter((file) => file.disk === disk.disk && after.startsWith(`${file.name}: `))
    .sort((a, b) => b.name.length - a.name.length)[0];
  return { path, disk: disk.disk, number: named ? named.number : null };
}

// Shows the image, disk and file a line leads to.
function goTo({ path, disk, number }) {
  showReport(false);
  const item = tree.querySelector(disk === undefined ? `[data-image][data-path="${CSS.escape(path)}"]`
    : `[data-path="${CSS.escape(path)}"][data-disk="${disk}"]`);
  for (let open = item && item.parentElement.closest('[aria-expanded]'); open; open = open.parentElement.closest('[aria-expanded]')) {
    open.setAttribute('aria-expanded', 'true');
  }
  if (item) focusItem(item);
  if (disk === undefined) return;
  state.pendingFile = number;
  choose(path, disk);
}

function lineButton(words, className, place) {
  const item = document.createElement('li');
  const button = text('button', className, words);
  button.type = 'button';
  button.addEventListener('click', () => goTo(place));
  item.append(button);
  return item;
}

$('check-all').addEventListener('click', () => {
  showReport(true);
  $('report-status').textContent = 'Checking every image…';
  $('problems').replaceChildren();
  ask(toWorker.check(), (answer) => {
    if (answer.error) {
      $('report-status').textContent = `The check could not be made: ${answer.error}`;
      return;
    }
    const items = [];
    for (const image of answer.images) {
      if (!state.images.has(image.path)) continue;
      for (const line of image.lines) {
        items.push(lineButton(line, line.startsWith('error: ') ? 'problem-error' : 'problem-warning', placeOf(line, image)));
      }
    }
    $('problems').replaceChildren(...items);
    const checked = answer.images.length;
    $('report-status').textContent = `${plural(checked, 'image', 'images')} checked, ${plural(items.length, 'problem', 'problems')}`;
    $('problems').dataset.checked = String(Number($('problems').dataset.checked || 0) + 1);
  });
});
$('report-close').addEventListener('click', () => showReport(false));

$('search').addEventListener('submit', (event) => {
  event.preventDefault();
  const pattern = $('search-pattern').value.trim();
  if (pattern === '') return;
  $('search-status').textContent = 'Finding…';
  ask(toWorker.search(pattern), (answer) => {
    if (answer.error) {
      $('search-status').textContent = `The search could not be made: ${answer.error}`;
      return;
    }
    const found = answer.files.filter((file) => state.images.has(file.path));
    $('found').replaceChildren(...found.map((file) => {
      const several = state.images.get(file.path).disks.length > 1;
      return lineButton(`${file.path}${several ? ` disk ${file.disk}` : ''}: ${file.name}`, '', file);
    }));
    $('search-status').textContent = `${plural(found.length, 'file', 'files')} named ${pattern}`;
    $('found').dataset.pattern = pattern;
  });
});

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
