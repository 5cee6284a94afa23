// CRC-32 for the readers, from the crc-32 library, and its warming.
import CRC32 from 'crc-32';

// The CRC-32 of bytes, continuing crc (that of the bytes before them), unsigned. The seed is
// always a number: the library's code compiled for one kind of seed is thrown away when
// called with another.
export function crc32(bytes, crc = 0) {
  return CRC32.buf(bytes, crc) >>> 0;
}

// Runs crc32 on a few files' worth of bytes, so that the browser compiles it before the
// first image's files are summed: a full image's 317 files took a reader's first .zip job
// 3.5 to 5.5 ms, 2 to 3 once warmed so (some 0.6 with no other reader busy). About 3 ms,
// spent while the browser reads the reader's first File.
let warm = false;
export function warmCrc32() {
  if (warm) return;
  warm = true;
  const bytes = new Uint8Array(4448);
  for (let i = 0; i < 64; ++i) crc32(bytes);
}
