// Changing images in the page, as TEVIGRAB --append, --delete, --rename and --create change
// them, with the same code (web/image_changes.cpp): files dropped onto a disk's table added
// (with -k, and under names given as FILE::NAME.EXT gives them), the selected files deleted
// or those the filter chooses (-e, -m), one renamed, a new image made (its disk named as -V
// names it), a write-protected disk changed with --ignore-protection. A changed image stays
// in the page, marked in the tree, until it is saved under its own name.

import { toWorker } from './protocol.js';

// The changes, as the core numbers them (image_edit::Kind).
export const kinds = { create: 0, append: 1, delete: 2, rename: 3 };

// What the command prints for a change: its error line, or a line for each file and the
// records line.
export function changeLines(answer) {
  if (answer.error) return [`error: ${answer.error}`];
  if (answer.refusal) return [`error: ${answer.refusal}`];
  return [...answer.lines, answer.records];
}

// The files to add, each with its bytes, under the name names gives it on the disk.
async function filesToAdd(files, names) {
  return Promise.all(files.map(async (file, at) => ({ name: names[at], bytes: new Uint8Array(await file.arrayBuffer()) })));
}

// The delete of the files -e extension and -m pattern choose, either empty: not given.
function deleteMatching({ extension, pattern }) {
  return { kind: kinds.delete, ...(extension !== '' && { extension }), patterns: pattern !== '' ? [pattern] : [] };
}

// The page's side of the changes. page gives: ask(message, answer) to the worker; chosen()
// the disk shown; picked() the selected files' records; filter() the table's extension and
// pattern, or null while the extension is one the command refuses; open(given) to open new
// images, answering their paths; showImage(path); download(blob, name); baseName(path).
export class ImageChanges {
  constructor(page, elements) {
    this.page = page;
    this.elements = elements;
    this.changed = new Set(); // paths of the images changed since they were opened or saved
    this.files = new Map(); // path -> the File of each changed image as changed
  }

  // The controls: files picked or dropped onto the table added, the buttons.
  listen() {
    const { elements } = this;
    elements.add.addEventListener('change', (event) => {
      this.add([...event.target.files]);
      event.target.value = '';
    });
    elements.delete.addEventListener('click', () => this.deletePicked());
    elements.deleteMatching.addEventListener('click', () => {
      const filter = this.page.filter();
      if (filter) this.changeChosen(deleteMatching(filter));
    });
    elements.rename.addEventListener('click', () => {
      const [file] = this.page.picked();
      const now = file && window.prompt(`Rename ${file.name} to`, file.name);
      if (now) this.renamePicked(now);
    });
    elements.save.addEventListener('click', () => this.save());
    elements.create.addEventListener('click', () => {
      const label = window.prompt("The new disk's name (-V, at most 16 bytes; may stay empty)", '');
      if (label !== null) this.create('New disk.d88', label);
    });
  }

  // Whether a drop lands on the table of a chosen disk, whose files it then adds.
  dropped(event) {
    if (!this.page.chosen() || !event.target.closest || !event.target.closest(this.elements.dropTarget)) return false;
    this.add([...event.dataTransfer.files]);
    return true;
  }

  // The tree's mark of an image changed and not yet saved.
  marks(path) {
    if (!this.changed.has(path)) return [];
    const mark = document.createElement('span');
    mark.className = 'mark mark-changed';
    mark.textContent = '●';
    mark.title = 'Changed, not saved';
    const words = document.createElement('span');
    words.className = 'visually-hidden';
    words.textContent = ' Changed, not saved';
    mark.append(words);
    return [' ', mark];
  }

  show(lines) {
    this.elements.lines.textContent = lines.join('\n');
  }

  // Asks the worker for a change of the image at path; answered with the worker's answer.
  change(path, request) {
    return new Promise((answered) => this.page.ask(toWorker.change(path, this.page.baseName(path), request), answered));
  }

  // Makes the change to the chosen disk: on success the image is marked changed, and the
  // worker, which holds the changed image now, reads it again for the tree and the table.
  async changeChosen(request) {
    const chosen = this.page.chosen();
    if (!chosen) return;
    const { path, disk } = chosen;
    const ignoreProtection = this.elements.ignoreProtection.checked;
    const answer = await this.change(path, { ...request, disk, ignoreProtection });
    this.show(changeLines(answer));
    if (!answer.file) return;
    this.files.set(path, answer.file);
    this.changed.add(path);
    this.page.replaced(path, answer.file);
    this.page.showImage(path);
    this.updateButtons();
  }

  // The name each file takes on the disk: its own, or the one asked for when names are
  // given (as FILE::NAME.EXT gives it); null when the user cancels.
  namesOnTheDisk(files) {
    if (!this.elements.nameEach.checked) return files.map((file) => file.name);
    const names = [];
    for (const file of files) {
      const name = window.prompt(`The name of ${file.name} on the disk (as FILE::NAME.EXT gives it)`, file.name);
      if (name === null) return null;
      names.push(name);
    }
    return names;
  }

  async add(files) {
    if (files.length === 0) return;
    const names = this.namesOnTheDisk(files);
    if (!names) return;
    const keepOld = this.elements.keepOld.checked;
    await this.changeChosen({ kind: kinds.append, keepOld, files: await filesToAdd(files, names) });
  }

  async deletePicked() {
    const names = this.page.picked().map((file) => file.name);
    if (names.length > 0) await this.changeChosen({ kind: kinds.delete, names });
  }

  async renamePicked(now) {
    const [file] = this.page.picked();
    if (file) await this.changeChosen({ kind: kinds.rename, names: [file.name, now] });
  }

  // A new image of one empty 2HD disk named label, opened under path (numbered if taken).
  async create(path, label) {
    const answer = await this.change(path, { kind: kinds.create, label, disk: 0 });
    if (!answer.file) {
      this.show(changeLines(answer));
      return;
    }
    const [own] = await this.page.open([{ path, file: answer.file }]);
    this.show([`created ${own.path}`, ...changeLines(answer)]);
    this.changed.add(own.path);
    this.files.set(own.path, answer.file);
    this.updateButtons();
  }

  // Saves the chosen disk's image as changed, under its own name.
  save() {
    const chosen = this.page.chosen();
    if (!chosen || !this.changed.has(chosen.path)) return;
    this.page.download(this.files.get(chosen.path), this.page.baseName(chosen.path));
    this.changed.delete(chosen.path);
    this.page.showImage(chosen.path);
    this.show([`Saved ${this.page.baseName(chosen.path)}`]);
    this.updateButtons();
  }

  // A closed image is no longer changed.
  forget(paths) {
    for (const path of paths) {
      this.changed.delete(path);
      this.files.delete(path);
    }
    this.updateButtons();
  }

  updateButtons() {
    const chosen = this.page.chosen();
    const picked = chosen ? this.page.picked().length : 0;
    this.elements.delete.disabled = picked === 0;
    this.elements.rename.disabled = picked !== 1;
    const filter = chosen && this.page.filter();
    this.elements.deleteMatching.disabled = !filter || (filter.extension === '' && filter.pattern === '');
    this.elements.save.disabled = !chosen || !this.changed.has(chosen.path);
  }
}
