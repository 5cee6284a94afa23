// The hexadecimal and text view of a file's first bytes: offset, sixteen bytes, and the same
// bytes as text read as Shift_JIS, where control bytes show as dots.
export const kViewedBytes = 64 * 1024;

const decoder = new TextDecoder('shift_jis');

// The text of one line's bytes: Shift_JIS characters, a dot for each control byte, and for
// a character that the line break cuts, its first byte as a dot.
function textOf(bytes) {
  return decoder.decode(bytes.map((byte) => (byte < 0x20 || byte === 0x7f ? 0x2e : byte))).replace(/\uFFFD/g, '.');
}

// The view of the first kViewedBytes of bytes, a line of text per sixteen bytes.
export function hexView(bytes) {
  const shown = bytes.subarray(0, kViewedBytes);
  const lines = [];
  for (let at = 0; at < shown.length; at += 16) {
    const line = shown.subarray(at, at + 16);
    const hex = [...line].map((byte) => byte.toString(16).toUpperCase().padStart(2, '0')).join(' ');
    lines.push(`${at.toString(16).toUpperCase().padStart(8, '0')}  ${hex.padEnd(47)}  ${textOf(line)}`);
  }
  if (bytes.length > shown.length) lines.push(`… ${bytes.length - shown.length} more bytes not shown`);
  if (bytes.length === 0) lines.push('(the file is empty)');
  return lines.join('\n');
}

// The same view as a fragment of the page, each run of bytes of one kind that kindAt(offset)
// names ('damaged', 'unread'; null for neither) in a span of class byte-KIND.
export function markedHexView(bytes, kindAt) {
  const fragment = document.createDocumentFragment();
  const lines = hexView(bytes).split('\n');
  const shown = Math.min(bytes.length, kViewedBytes);
  lines.forEach((line, number) => {
    if (number > 0) fragment.append('\n');
    const at = number * 16;
    const count = Math.min(16, shown - at);
    if (count <= 0) {
      fragment.append(line);
      return;
    }
    fragment.append(line.slice(0, 10));
    // The runs of the line's bytes of one kind, one space between two runs.
    for (let from = 0; from < count; ) {
      const kind = kindAt(at + from);
      let to = from + 1;
      while (to < count && kindAt(at + to) === kind) ++to;
      const hex = line.slice(10 + from * 3, 10 + to * 3 - 1);
      if (from > 0) fragment.append(' ');
      if (kind) {
        const span = document.createElement('span');
        span.className = `byte-${kind}`;
        span.textContent = hex;
        fragment.append(span);
      } else {
        fragment.append(hex);
      }
      from = to;
    }
    fragment.append(line.slice(10 + count * 3 - 1));
  });
  return fragment;
}
