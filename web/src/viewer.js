// The viewer: the bytes of a file of the chosen disk, read afresh from its image, in hex and
// as text, its damaged and unread bytes marked from what the walk read of each sector.
import { byteKind, showMap } from './disk_map.js';
import { $ } from './dom.js';
import { hexView, markedHexView } from './hex_view.js';
import { state } from './page_state.js';
import { toWorker } from './protocol.js';
import { focusRow, showTable } from './table.js';
import { ask } from './worker_link.js';

// Shows the bytes of a file of the chosen disk, read afresh from its image.
export function view(number) {
  const file = state.rows.find((candidate) => candidate.number === number);
  state.viewed = number;
  showTable();
  focusRow(number);
  $('viewer-title').textContent = `${file.name} — ${file.size} bytes`;
  $('hex').textContent = 'Reading…';
  $('viewer').hidden = false;
  focusRow(number);
  const { path, disk } = state.chosen;
  ask(toWorker.bytes(path, disk, number), (answer) => {
    if (!state.chosen || state.chosen.path !== path || state.chosen.disk !== disk || state.viewed !== number) return;
    showBytes(file, answer.bytes);
  });
  showMap();
}

// Shows a file's bytes, its damaged and unread ones marked, with a legend and a way to the
// next of them.
function showBytes(file, bytes) {
  const hex = $('hex');
  const marked = bytes && state.volume && state.volume.sectors && file.unread_bytes + file.damaged_bytes > 0;
  $('hex-marks').hidden = !marked;
  if (!bytes) hex.textContent = 'The file could not be read again.';
  else if (!marked) hex.textContent = hexView(bytes);
  else hex.replaceChildren(markedHexView(bytes, (offset) => byteKind(file.start + offset)));
}

// Scrolls the hex view to the next damaged or unread run after the one shown last.
$('hex-next').addEventListener('click', () => {
  const runs = [...$('hex').querySelectorAll('.byte-damaged, .byte-unread')];
  if (runs.length === 0) return;
  const at = runs.findIndex((run) => run.classList.contains('current'));
  for (const run of runs) run.classList.remove('current');
  const next = runs[(at + 1) % runs.length];
  next.classList.add('current');
  next.scrollIntoView({ block: 'center' });
  $('hex-where').textContent = `${next.classList.contains('byte-damaged') ? 'Damaged' : 'Unread'} bytes, ${at + 2 > runs.length ? 1 : at + 2} of ${runs.length}`;
});
