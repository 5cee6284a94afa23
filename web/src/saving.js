// Saving: a file of the chosen disk under its name, a .zip laid out as TEVIGRAB -x lays out
// its folders (the files ticked, a disk, an image, every image), and the catalogue as JSON
// Lines or CSV, each made by the worker and handed to the browser's downloads.
import { $ } from './dom.js';
import { state } from './page_state.js';
import { toWorker } from './protocol.js';
import { ask } from './worker_link.js';

// Saves one file of the chosen disk under the name TEVIGRAB writes it under.
export function saveFile(number) {
  const file = state.rows.find((candidate) => candidate.number === number);
  const { path, disk } = state.chosen;
  ask(toWorker.bytes(path, disk, number), (answer) => {
    if (answer.bytes) download(new Blob([answer.bytes]), file.name);
    else $('status').textContent = `${file.name} could not be read again${answer.error ? ': ' + answer.error : ''}`;
  });
}

// A Blob handed to the browser's downloads, under the name given.
export function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

export function baseName(path) {
  return path.slice(path.lastIndexOf('/') + 1);
}

function stemOf(path) {
  const name = baseName(path);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// Asks the worker for a .zip of what wanted names (image path -> what to take of it).
function saveZip(wanted, name) {
  $('status').textContent = 'Making the .zip…';
  ask(toWorker.zip([...wanted]), (answer) => {
    if (answer.error) {
      $('status').textContent = `The .zip could not be made: ${answer.error}`;
      return;
    }
    download(answer.blob, name);
    const skipped = answer.skipped.map((skip) => `${skip.path} was left out: ${skip.reason}`);
    $('status').textContent = skipped.length > 0 ? skipped.join('; ') : `Saved ${name}`;
  });
}

$('save-selected').addEventListener('click', () => {
  const numbers = [...state.picked];
  if (numbers.length === 1) {
    // One file is saved as itself.
    saveFile(numbers[0]);
    return;
  }
  saveZip(new Map([[state.chosen.path, { [state.chosen.disk]: numbers }]]), `${stemOf(state.chosen.path)} disk${state.chosen.disk} selected.zip`);
});
// Each save has a name of its own: a disk's is not its image's, nor the files picked on it.
$('save-disk').addEventListener('click', () => {
  saveZip(new Map([[state.chosen.path, { [state.chosen.disk]: 'all' }]]), `${stemOf(state.chosen.path)} disk${state.chosen.disk}.zip`);
});
$('save-image').addEventListener('click', () => saveZip(new Map([[state.chosen.path, null]]), `${stemOf(state.chosen.path)}.zip`));
$('save-all').addEventListener('click', () => saveZip(new Map([...state.images.keys()].map((path) => [path, null])), 'TEVIGRAB.zip'));
// Asks the worker for the catalogue of every image, summed afresh, in format.
function saveCatalogue(format, name) {
  $('status').textContent = 'Summing every file…';
  ask(toWorker.catalogue(format), (answer) => {
    if (answer.error) {
      $('status').textContent = `The catalogue could not be made: ${answer.error}`;
      return;
    }
    download(answer.blob, name);
    $('status').textContent = `Saved ${name}`;
  });
}

$('save-jsonl').addEventListener('click', () => saveCatalogue('jsonl', 'catalogue.jsonl'));
$('save-csv').addEventListener('click', () => saveCatalogue('csv', 'catalogue.csv'));
