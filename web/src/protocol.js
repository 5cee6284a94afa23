// The messages the page and its worker send each other, for both sides: each message's type
// and fields are made here and nowhere else, and a receiver hands each to its handler.

// The makers of messages: for each type, a function of the values that gives the message
// of that type with its fields.
function messagesOf(fieldsOf) {
  return Object.fromEntries(Object.entries(fieldsOf).map(([type, fields]) => [type, (...values) => ({ type, ...fields(...values) })]));
}

// From the page to the worker. The first four are told; each of the others is asked with a
// request number (worker_link.js adds it) and answered by toPage.answer with the fields
// named here, or with error.
export const toWorker = messagesOf({
  // Images given, each under a path of its own: files is [{ path, file }].
  open: (files) => ({ files }),
  // The images at paths are closed: read no more, forgotten.
  close: (paths) => ({ paths }),
  // Every image is read again, its names read as Shift_JIS (japanese) or as stored.
  names: (japanese) => ({ japanese }),
  // The table of a disk: the files filter ({ extension, pattern }) takes, answered by
  // toPage.files under the table's number, request.
  files: (path, disk, filter, request) => ({ path, disk, filter, request }),
  // A file's bytes, read afresh: { bytes }, none where it could not be read again.
  bytes: (path, disk, number) => ({ path, disk, number }),
  // A .zip of what wanted names ([image path, what to take of it]: null for everything, else
  // by disk 'all' or a list of file numbers): { blob, skipped: [{ path, reason }] }.
  zip: (wanted) => ({ wanted }),
  // The catalogue of every image in format ('jsonl' or 'csv'), summed afresh: { blob }.
  catalogue: (format) => ({ format }),
  // Every image's problem lines, as -x -t writes them: { images: [{ path, lines, files }] }.
  check: () => ({}),
  // The files of every image whose names pattern takes, as -m takes them:
  // { files: [{ path, disk, number, name }] }.
  search: (pattern) => ({ pattern }),
  // A change (image_changes.js) to the image at path, a File named name once changed: the
  // command's { lines, records, file }, or { refusal } or { error } with its reason.
  change: (path, name, change) => ({ path, name, change }),
  // The images among the files of a folder at paths: { images }, their indices in the order
  // -x finds them.
  find: (paths) => ({ paths }),
});

// From the worker to the page.
export const toPage = messagesOf({
  // Every image is read again: waiting of them are given and not yet told of.
  queued: (waiting) => ({ waiting }),
  // The archive given at path stands for images images.
  found: (path, images) => ({ path, images }),
  // An image read: the path it is shown under, the path it was given under (its own, or
  // its archive's), and what the tree shows of it ({ image, disks, stop }: stop says why
  // the walk stopped, null where it read a volume or the image says its error).
  image: (path, given, summary) => ({ path, given, summary }),
  // Every image given has been told of.
  idle: () => ({}),
  // The table numbered request, of the disk at path and the filter asked for: table is
  // { files, all, volume } (all: every file of the disk, whatever the filter takes; volume:
  // the disk's record with what each sector gave), or { files: [], error }.
  files: (request, filter, path, disk, table) => ({ request, filter, path, disk, ...table }),
  // The answer to the request numbered request: fields as toWorker names them.
  answer: (request, fields) => ({ request, ...fields }),
});

// A handler of message events that gives each message to the handler of its type among
// handlers; a handler named for no type of messages is a fault found at once.
export function receiverOf(messages, handlers) {
  for (const type of Object.keys(handlers)) {
    if (!Object.hasOwn(messages, type)) throw new Error(`${type} is no message`);
  }
  return (event) => handlers[event.data.type]?.(event.data);
}
