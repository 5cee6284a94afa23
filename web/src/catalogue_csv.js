// The catalogue as CSV (RFC 4180): one row for each image, disk and file, the columns of the
// JSON Lines that a spreadsheet needs.
const columns = [
  ['type', (record) => record.type],
  ['image', (record) => (record.type === 'image' ? record.path : record.image)],
  ['disk', (record) => record.disk],
  ['number', (record) => record.number],
  ['name', (record) => record.name],
  ['media', (record) => record.media],
  ['tevi_dos', (record) => record.tevi_dos],
  ['size', (record) => record.size],
  ['start', (record) => record.start],
  ['end', (record) => record.end],
  ['unread_bytes', (record) => record.unread_bytes],
  ['damaged_bytes', (record) => record.damaged_bytes],
  ['damaged_statuses', (record) => record.damaged_statuses && record.damaged_statuses.join(' ')],
  ['crc32', (record) => record.crc32],
  ['sha1', (record) => record.sha1],
  ['error', (record) => record.error],
];

// A field quoted where it holds a comma, a quote or a line end.
function field(value) {
  if (value === undefined || value === null) return '';
  const text = String(value);
  return /[",\r\n]/.test(text) ? '"' + text.replaceAll('"', '""') + '"' : text;
}

// The CSV text of the records, a header row first, each row ended by CR LF.
export function csvOfRecords(records) {
  const rows = [columns.map(([name]) => name).join(',')];
  for (const record of records) rows.push(columns.map(([, value]) => field(value(record))).join(','));
  return rows.join('\r\n') + '\r\n';
}
