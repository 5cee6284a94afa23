// The page's end of its worker (worker.js): the worker started from its bundled text, the
// messages told to it, and the requests asked of it, each answer given to its asker.
import workerSource from 'worker-source';
import { receiverOf, toPage } from './protocol.js';

const worker = new Worker(URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' })));
let requests = 0;
const waiting = new Map(); // request number -> what to do with the answer

// Tells the worker message, made by toWorker, that no answer comes to.
export function tell(message) {
  worker.postMessage(message);
}

// Asks the worker message, made by toWorker; answer is given the worker's answer.
export function ask(message, answer) {
  const request = ++requests;
  waiting.set(request, answer);
  worker.postMessage({ ...message, request });
}

// Gives the worker's messages to handlers, named as toPage names them, and each answer to
// its asker; stopped is told when the worker stops.
export function listen(handlers, stopped) {
  worker.onmessage = receiverOf(toPage, {
    ...handlers,
    answer(message) {
      const answer = waiting.get(message.request);
      waiting.delete(message.request);
      if (answer) answer(message);
    },
  });
  worker.onerror = stopped;
}
