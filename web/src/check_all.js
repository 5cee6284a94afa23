// The check of everything: every problem line of every open image, as TEVIGRAB -x -t lists
// them, each leading to its image and file; and a search of the file names of every image.
import { $, plural, text } from './dom.js';
import { state } from './page_state.js';
import { toWorker } from './protocol.js';
import { choose, showItem } from './tree.js';
import { ask } from './worker_link.js';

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
  showItem(path, disk);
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
