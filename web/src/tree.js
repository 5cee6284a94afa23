// The tree: the folders the images came from, each with its counts, each image in its
// folder with its marks, its disks inside it; choosing a disk shows its table and its map.
import { showMap } from './disk_map.js';
import { $, plural, statusList, text } from './dom.js';
import { state } from './page_state.js';
import { askForFiles, showTable } from './table.js';

// What the tree hands on, given by the page (connectTree): marks(path), the marks of an
// image changed and not saved, and close(paths), which closes the images at paths.
const page = { marks: () => [], close: () => {} };

export function connectTree({ marks, close }) {
  Object.assign(page, { marks, close });
}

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

export function showImage(path) {
  const summary = state.images.get(path);
  const item = imageItem(path);
  const expanded = item.getAttribute('aria-expanded') !== 'false';
  item.replaceChildren();
  const name = path.slice(path.lastIndexOf('/') + 1);
  const row = text('span', 'row', name);
  row.append(...page.marks(path));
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

// Takes the images at paths out of the tree, with every folder left with nothing in it.
export function removeFromTree(paths) {
  const folders = new Set();
  for (const path of paths) {
    const item = tree.querySelector(`[data-image][data-path="${CSS.escape(path)}"]`);
    if (item) item.remove();
    folders.add(folderOf(path));
  }
  // A folder left with nothing in it goes too.
  for (const item of [...tree.querySelectorAll('[data-folder]')].reverse()) {
    if (!item.querySelector('[data-image]')) item.remove();
  }
  for (const folder of folders) showFolderCounts(folder);
  if (!tree.querySelector('[tabindex="0"]')) {
    const first = tree.querySelector('[role="treeitem"]');
    if (first) first.tabIndex = 0;
  }
}

// The paths of the images an item of the tree stands for: an image's own, or a folder's.
function imagesOfItem(item) {
  if (item.dataset.folder !== undefined) return [...state.images.keys(), ...state.givenFiles.keys()].filter((path, at, all) => all.indexOf(path) === at && path.startsWith(`${item.dataset.folder}/`));
  return [item.dataset.path];
}

function visibleItems() {
  return [...tree.querySelectorAll('[role="treeitem"]')].filter((item) => item.offsetParent !== null);
}

function focusItem(item) {
  for (const other of tree.querySelectorAll('[tabindex="0"]')) other.tabIndex = -1;
  item.tabIndex = 0;
  item.focus();
}

// Shows the item of the image at path, or of its disk, with the folders around it open, and
// gives it the focus.
export function showItem(path, disk) {
  const item = tree.querySelector(disk === undefined ? `[data-image][data-path="${CSS.escape(path)}"]`
    : `[data-path="${CSS.escape(path)}"][data-disk="${disk}"]`);
  for (let open = item && item.parentElement.closest('[aria-expanded]'); open; open = open.parentElement.closest('[aria-expanded]')) {
    open.setAttribute('aria-expanded', 'true');
  }
  if (item) focusItem(item);
}

// Chooses the disk of the image at path: its table is shown.
export function choose(path, disk) {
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
export function unchoose() {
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
    page.close(imagesOfItem(item));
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
      page.close(imagesOfItem(item));
      if (next && next.isConnected) focusItem(next);
      break;
    }
    default:
      return;
  }
  event.preventDefault();
});
