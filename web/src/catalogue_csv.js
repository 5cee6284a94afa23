// The catalogue as CSV (RFC 4180): one row for each image, disk and file, the columns of the
// JSON Lines that a spreadsheet needs, after a byte-order mark, without which Excel reads
// the file in the system's code page (Shift_JIS on Japanese Windows) and garbles the names.
const columns = [
  ['type', (record) => record.type],
  ['image', (record) => (record.type === 'image' ? record.path : record.image)],
  ['disk', (record) => record.disk],
  ['number', (record) => record.number],
  ['name', (record) => record.name],
  ['media', (record) => record.media],
  ['write_protected', (record) => record.write_protected],
  ['tevi_dos', (record) => record.tevi_dos],
  ['directory_complete', (record) => record.directory_complete],
  ['free_bytes', (record) => record.free_bytes],
  ['size', (record) => record.size],
  ['start', (record) => record.start],
  ['end', (record) => record.end],
  ['unread_bytes', (record) => record.unread_bytes],
  ['damaged_bytes', (record) => record.damaged_bytes],
  ['damaged_statuses', (record) => record.damaged_statuses && record.damaged_statuses.join(' ')],
  ['crc32', (record) => record.crc32],
  ['sha1', (record) => record.sha1],
  ['problem', (record) => record.problem],
  ['error', (record) => record.error],
];

// A text a spreadsheet would take for a formula (=, +, -, @ first, or a tab or carriage
// return that hides one): a quote before it, as OWASP's guidance on CSV injection advises,
// so that it shows as the text it is.
function inert(text) {
  return /^[=+\-@\t\r]/.test(text) ? "'" + text : text;
}

// A field quoted where it holds a comma, a quote or a line end; texts made inert.
function field(value) {
  if (value === undefined || value === null) return '';
  const text = typeof value === 'string' ? inert(value) : String(value);
  return /[",\r\n]/.test(text) ? '"' + text.replaceAll('"', '""') + '"' : text;
}

// The CSV text of the records: a byte-order mark, a header row, each row ended by CR LF.
export function csvOfRecords(records) {
  const rows = [columns.map(([name]) => name).join(',')];
  for (const record of records) rows.push(columns.map(([, value]) => field(value(record))).join(','));
  return '\uFEFF' + rows.join('\r\n') + '\r\n';
}
