// The map of the chosen disk, a grid of its tracks by sectors, and what the marks of the hex
// view are drawn from: what the walk read of each sector (the disk's record from the table's
// walk). Nothing is read again here.
import { $, statusList } from './dom.js';
import { chosenDisk, state } from './page_state.js';

const kSectorBytes = 1024;
const kTracks = 154;
const kSectorsPerTrack = 9;
const kSystemTrack = 0;
const kFirstSystemSector = 5;

// What the walk found of the byte at offset in the DataArea: 'damaged', 'unread' or null.
export function byteKind(offset) {
  const index = state.volume.system_sectors + Math.floor(offset / kSectorBytes);
  if (index >= state.volume.sectors.length || offset % kSectorBytes >= state.volume.sector_bytes[index]) return 'unread';
  return state.volume.sectors[index] === 'd' ? 'damaged' : null;
}

// What each sector of the disk holds: [track][sector - 1] -> { kind, status, files }.
function sectorMap() {
  const cells = Array.from({ length: kTracks }, () => Array.from({ length: kSectorsPerTrack }, () => ({ kind: 'outside', files: [] })));
  const letterKinds = { d: 'damaged', m: 'missing', s: 'short' };
  const placed = (index, kind) => {
    const cell = index < state.volume.system_sectors
      ? cells[kSystemTrack][kFirstSystemSector - 1 + index]
      : cells[1 + Math.floor((index - state.volume.system_sectors) / kSectorsPerTrack)][(index - state.volume.system_sectors) % kSectorsPerTrack];
    if (!cell) return null;
    cell.kind = letterKinds[state.volume.sectors[index]] || kind;
    cell.status = state.volume.sector_statuses[index];
    return cell;
  };
  for (let index = 0; index < state.volume.sectors.length; ++index) placed(index, index < state.volume.system_sectors ? 'system' : 'free');
  for (const file of state.allFiles) {
    if (file.size === 0) continue;
    for (let sector = Math.floor(file.start / kSectorBytes); sector <= Math.floor((file.end - 1) / kSectorBytes); ++sector) {
      const index = state.volume.system_sectors + sector;
      if (index >= state.volume.sectors.length) break;
      const track = 1 + Math.floor(sector / kSectorsPerTrack);
      const cell = cells[track] && cells[track][sector % kSectorsPerTrack];
      if (!cell) break;
      if (cell.kind === 'free') cell.kind = 'file';
      cell.files.push(file);
    }
  }
  return cells;
}

const kindWords = {
  outside: 'not part of the volume', system: 'system area', file: 'file', free: 'free',
  damaged: 'damaged', missing: 'missing', short: 'short',
};

// The words for a sector of the map: its track, sector, status and files.
function sectorWords(track, sector, cell) {
  const words = [`Track ${track}, sector ${sector}: ${kindWords[cell.kind]}`];
  if (cell.status !== undefined && cell.status !== 0) words[0] += ` (status ${statusList([cell.status])})`;
  if (cell.files.length > 0) words.push(cell.files.map((file) => file.name).join(', '));
  return words.join(' · ');
}

// A hue of its own for each file, so that neighbours differ.
const fileHue = (number) => Math.round((number * 137.508) % 360);

// The sector of the map that the Tab key comes to: the one last gone to.
const mapStop = { track: 0, sector: 1 };

// The map's cells, made once for every disk: a row for each sector, a cell for each track
// in it, the way they lie on the disk.
function mapCells() {
  const map = $('map');
  if (map.childElementCount === 0) {
    for (let sector = 1; sector <= kSectorsPerTrack; ++sector) {
      const row = document.createElement('div');
      row.className = 'map-row';
      row.setAttribute('role', 'row');
      for (let track = 0; track < kTracks; ++track) {
        const element = document.createElement('div');
        element.setAttribute('role', 'gridcell');
        element.tabIndex = track === mapStop.track && sector === mapStop.sector ? 0 : -1;
        element.dataset.track = track;
        element.dataset.sector = sector;
        row.append(element);
      }
      map.append(row);
    }
  }
  return map.querySelectorAll('[data-track]');
}

// The map of the chosen disk. While its table is read the map keeps its place, blank, so
// that the table under it does not move when the answer comes.
export function showMap() {
  const map = $('map');
  const disk = chosenDisk();
  const shown = Boolean(state.volume && state.volume.sectors);
  const waiting = Boolean(disk && disk.tevi_dos && state.volume === null);
  $('map-box').hidden = !shown && !waiting;
  map.setAttribute('aria-busy', String(waiting));
  const cells = shown ? sectorMap() : null;
  map.cells = cells;
  const counts = {};
  for (const element of mapCells()) {
    const track = Number(element.dataset.track);
    const sector = Number(element.dataset.sector);
    const cell = cells && cells[track][sector - 1];
    element.className = cell ? `cell ${cell.kind}` : 'cell';
    delete element.dataset.file;
    element.style.removeProperty('--hue');
    element.setAttribute('aria-label', cell ? sectorWords(track, sector, cell) : `Track ${track}, sector ${sector}`);
    if (!cell) continue;
    if (cell.files.length > 0) {
      element.dataset.file = cell.files[0].number;
      if (cell.kind === 'file') element.style.setProperty('--hue', fileHue(cell.files[0].number));
      if (cell.files.some((file) => file.number === state.viewed)) element.classList.add('chosen');
    }
    counts[cell.kind] = (counts[cell.kind] || 0) + 1;
  }
  map.classList.toggle('has-chosen', state.viewed !== null);
  const summary = ['damaged', 'missing', 'short'].filter((kind) => counts[kind]).map((kind) => `${counts[kind]} ${kindWords[kind]}`);
  map.setAttribute('aria-label', `Map of the disk, ${kTracks} tracks of ${kSectorsPerTrack} sectors: ${summary.length > 0 ? summary.join(', ') : 'every sector read whole'}`);
  if (!shown) $('map-info').textContent = '';
}

// The sector of the map an event came from, with what it holds; null off the map's sectors.
function cellOf(event) {
  const element = event.target.closest('.cell');
  if (!element) return null;
  const track = Number(element.dataset.track);
  const sector = Number(element.dataset.sector);
  const { cells } = $('map');
  return cells ? { element, track, sector, cell: cells[track][sector - 1] } : null;
}

// Makes the sector at track and sector the map's stop of the Tab key, focused if asked.
function goToSector(track, sector, focus) {
  const map = $('map');
  const element = map.querySelector(`[data-track="${track}"][data-sector="${sector}"]`);
  if (!element) return;
  for (const other of map.querySelectorAll('[tabindex="0"]')) other.tabIndex = -1;
  element.tabIndex = 0;
  Object.assign(mapStop, { track, sector });
  if (focus) element.focus();
}

// Hovering or clicking a sector names it, clicking a file's sector chooses the file, and the
// keyboard goes over the map; view(number) shows the file chosen.
export function listenMap(view) {
  $('map').addEventListener('mouseover', (event) => {
    const found = cellOf(event);
    if (found) $('map-info').textContent = sectorWords(found.track, found.sector, found.cell);
  });
  // The file of a sector that the table shows, which a click or Enter chooses.
  const chooseFileOf = (cell) => {
    const file = cell.files.find((candidate) => state.rows.some((row) => row.number === candidate.number));
    if (file) view(file.number);
  };
  $('map').addEventListener('click', (event) => {
    const found = cellOf(event);
    if (!found) return;
    $('map-info').textContent = sectorWords(found.track, found.sector, found.cell);
    goToSector(found.track, found.sector, false);
    chooseFileOf(found.cell);
  });
  // The keyboard goes over the map as over a grid: the arrow keys a track or a sector on,
  // Home and End to the row's first and last track (with Ctrl the map's first and last
  // sector), each sector named as it is reached; Enter chooses its file.
  $('map').addEventListener('focusin', (event) => {
    const found = cellOf(event);
    if (found) $('map-info').textContent = sectorWords(found.track, found.sector, found.cell);
  });
  $('map').addEventListener('keydown', (event) => {
    const element = event.target.closest('[data-track]');
    if (!element) return;
    const track = Number(element.dataset.track);
    const sector = Number(element.dataset.sector);
    const last = kTracks - 1;
    const to = {
      ArrowLeft: [track - 1, sector],
      ArrowRight: [track + 1, sector],
      ArrowUp: [track, sector - 1],
      ArrowDown: [track, sector + 1],
      Home: event.ctrlKey ? [0, 1] : [0, sector],
      End: event.ctrlKey ? [last, kSectorsPerTrack] : [last, sector],
    }[event.key];
    if (to) {
      goToSector(Math.min(Math.max(to[0], 0), last), Math.min(Math.max(to[1], 1), kSectorsPerTrack), true);
    } else if (event.key === 'Enter') {
      const found = cellOf(event);
      if (found) chooseFileOf(found.cell);
      // The file's row takes the focus when it is chosen; the keyboard stays on the map.
      goToSector(track, sector, true);
    } else {
      return;
    }
    event.preventDefault();
  });
}
