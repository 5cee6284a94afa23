// The table of the chosen disk's files: asked of the worker with the filter (-e, -m), sorted
// by any column, rows ticked for saving and changes, a file viewed or saved from its row.
import { showMap } from './disk_map.js';
import { $, statusList, text } from './dom.js';
import { chosenDisk, state } from './page_state.js';
import { toWorker } from './protocol.js';
import { saveFile } from './saving.js';
import { tell } from './worker_link.js';

// What the table hands on, given by the page (connectTable): view(number) shows a file in the
// viewer, and drawn() is told each time the table is drawn, as the changes' buttons follow it.
const page = { view: () => {}, drawn: () => {} };

export function connectTable({ view, drawn }) {
  Object.assign(page, { view, drawn });
}

// The column the table is sorted by, and which way.
let sort = { key: 'number', ascending: true };

// The filter of the table, as the command's -e and -m take it.
export function filter() {
  return { extension: $('filter-extension').value.trim(), pattern: $('filter-pattern').value.trim() };
}

let tableAsked = 0; // the number of the last table asked for

// Why the extension asked for takes no file, as the command refuses it, or ''.
export function extensionFault() {
  const { extension } = filter();
  if (!extension.startsWith('.')) return '';
  const rest = extension.replace(/^\.+/, '');
  return `${extension}: give the extension without a dot${rest ? ` (${rest})` : ''}`;
}

// Asks the worker for the chosen disk's table: the files the filter takes.
export function askForFiles() {
  if (!state.chosen) return;
  const fault = extensionFault();
  $('filter-extension').setAttribute('aria-invalid', fault ? 'true' : 'false');
  if (fault) {
    ++tableAsked; // no answer asked for before is shown
    state.rows = [];
    showTable();
    return;
  }
  tell(toWorker.files(state.chosen.path, state.chosen.disk, filter(), ++tableAsked));
  // How many tables were asked for, and how many answers came, for the tests.
  $('files').dataset.asked = String(Number($('files').dataset.asked || 0) + 1);
}

for (const id of ['filter-extension', 'filter-pattern']) $(id).addEventListener('input', askForFiles);

const hex8 = (value) => value.toString(16).toUpperCase().padStart(8, '0');

// The marks of a file's damaged and unread bytes, in words.
function damageOf(file) {
  const marks = [];
  if (file.unread_bytes > 0) marks.push({ className: 'mark-unread', words: `${file.unread_bytes} bytes unread` });
  if (file.damaged_bytes > 0) {
    marks.push({ className: 'mark-damaged', words: `${file.damaged_bytes} bytes damaged (status ${statusList(file.damaged_statuses)})` });
  }
  return marks;
}

const sortKeys = {
  number: (file) => file.number,
  name: (file) => file.name,
  extension: (file) => file.extension,
  start: (file) => file.start,
  end: (file) => file.end,
  size: (file) => file.size,
  damage: (file) => file.unread_bytes + file.damaged_bytes,
};

export function showTable() {
  const body = $('files').tBodies[0];
  const key = sortKeys[sort.key];
  const shown = [...state.rows];
  shown.sort((a, b) => {
    const left = key(a);
    const right = key(b);
    const order = left < right ? -1 : left > right ? 1 : a.number - b.number;
    return sort.ascending ? order : -order;
  });
  const lines = shown.map((file) => {
    const line = document.createElement('tr');
    line.dataset.number = file.number;
    line.tabIndex = -1;
    line.setAttribute('aria-selected', state.picked.has(file.number) ? 'true' : 'false');
    line.setAttribute('aria-keyshortcuts', 'Space Enter S');
    if (file.number === state.viewed) line.classList.add('shown-in-viewer');
    const pick = document.createElement('input');
    pick.type = 'checkbox';
    pick.checked = state.picked.has(file.number);
    pick.tabIndex = -1;
    pick.setAttribute('aria-label', `Select ${file.name}`);
    const pickCell = document.createElement('td');
    pickCell.append(pick);
    const damage = document.createElement('td');
    damage.className = 'damage';
    for (const mark of damageOf(file)) {
      if (damage.childNodes.length > 0) damage.append('; ');
      damage.append(text('span', mark.className, mark.words));
    }
    line.append(
      pickCell,
      text('td', 'number', String(file.number).padStart(3, '0')),
      text('td', 'name', file.name),
      text('td', 'extension', file.extension),
      text('td', 'offset', hex8(file.start)),
      text('td', 'offset', hex8(file.end)),
      text('td', 'size', String(file.size)),
      damage,
      saveCell(file),
    );
    return line;
  });
  body.replaceChildren(...lines);
  if (lines.length > 0) lines[0].tabIndex = 0;
  $('select-all').checked = shown.length > 0 && shown.every((file) => state.picked.has(file.number));
  $('save-selected').disabled = state.picked.size === 0;
  page.drawn();
  $('files').setAttribute('aria-rowcount', String(shown.length + 1));
  lines.forEach((line, at) => line.setAttribute('aria-rowindex', String(at + 2)));
  const record = chosenDisk();
  const filtered = filter().extension !== '' || filter().pattern !== '';
  const fault = extensionFault();
  $('filter-count').classList.toggle('error', fault !== '');
  $('filter-count').textContent = fault || (record && record.tevi_dos && filtered ? `${shown.length} of ${record.files} files` : '');
}

for (const header of $('files').tHead.querySelectorAll('th[data-key]')) {
  header.querySelector('button').addEventListener('click', () => {
    const key = header.dataset.key;
    sort = { key, ascending: sort.key === key ? !sort.ascending : true };
    for (const other of $('files').tHead.querySelectorAll('th[data-key]')) other.removeAttribute('aria-sort');
    header.setAttribute('aria-sort', sort.ascending ? 'ascending' : 'descending');
    showTable();
  });
}

// The button that saves one file under its name, with a click.
function saveCell(file) {
  const cell = document.createElement('td');
  cell.className = 'save';
  const button = text('button', '', 'Save');
  button.type = 'button';
  button.tabIndex = -1;
  button.dataset.save = file.number;
  button.setAttribute('aria-label', `Save ${file.name}`);
  cell.append(button);
  return cell;
}

function togglePick(number) {
  if (state.picked.has(number)) state.picked.delete(number);
  else state.picked.add(number);
  showTable();
  focusRow(number);
}

export function focusRow(number) {
  const body = $('files').tBodies[0];
  const line = body.querySelector(`tr[data-number="${number}"]`);
  if (!line) return;
  for (const other of body.querySelectorAll('tr[tabindex="0"]')) other.tabIndex = -1;
  line.tabIndex = 0;
  line.focus();
}

$('select-all').addEventListener('change', (event) => {
  for (const file of state.rows) {
    if (event.target.checked) state.picked.add(file.number);
    else state.picked.delete(file.number);
  }
  showTable();
});

$('files').tBodies[0].addEventListener('click', (event) => {
  const line = event.target.closest('tr');
  if (!line) return;
  const number = Number(line.dataset.number);
  if (event.target.type === 'checkbox') togglePick(number);
  else if (event.target.dataset.save !== undefined) saveFile(number);
  else page.view(number);
});

$('files').tBodies[0].addEventListener('keydown', (event) => {
  const line = event.target.closest('tr');
  if (!line) return;
  const number = Number(line.dataset.number);
  const body = line.parentElement;
  const next = { ArrowDown: line.nextElementSibling, ArrowUp: line.previousElementSibling, Home: body.firstElementChild, End: body.lastElementChild }[event.key];
  if (next) focusRow(Number(next.dataset.number));
  else if (event.key === ' ') togglePick(number);
  else if (event.key === 'Enter') page.view(number);
  else if (event.key === 's' || event.key === 'S') saveFile(number);
  else return;
  event.preventDefault();
});

// Shows the worker's answer to a table asked for (toPage.files), with the file a line of the
// check or a search leads to.
export function showAnswer(message) {
  // Only the answer to the last table asked for is shown: the worker answers several
  // at once, and an earlier filter's answer may come after a later one's.
  $('files').dataset.heard = String(Number($('files').dataset.heard || 0) + 1);
  if (message.request !== tableAsked) return;
  if (message.error) $('status').textContent = `The table could not be read: ${message.error}`;
  if (state.chosen && state.chosen.path === message.path && state.chosen.disk === message.disk) {
    state.rows = message.files;
    state.allFiles = message.all || message.files;
    state.volume = message.volume || null;
    showTable();
    showMap();
    // A line of the check, or a file found, leads to its file once its table is there.
    if (state.pendingFile !== null && state.rows.some((row) => row.number === state.pendingFile)) page.view(state.pendingFile);
    state.pendingFile = null;
    // Which disk the table shows, and how many answers it has had, for the tests.
    const table = $('files');
    table.dataset.shows = `${state.chosen.path}#${state.chosen.disk}`;
    table.dataset.filter = `${message.filter.extension}|${message.filter.pattern}`;
    table.dataset.answers = String(Number(table.dataset.answers || 0) + 1);
  }
}
