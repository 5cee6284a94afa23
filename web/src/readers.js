// The page's readers: workers that walk the images they are given (reader.js), as many as
// the computer has cores, as TEVIGRAB -x reads images on every core. Each job goes to the
// reader with the fewest under way, and no reader has more than two at once (one walked,
// the next one's image read meanwhile), so that no image is read long before it is walked;
// the jobs the user waits for go before the others.
const kUnderWay = 2;

export class Readers {
  // Starts count readers from the reader's script, source.
  constructor(source, count) {
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    this.readers = Array.from({ length: count }, () => this.#started(url));
    this.waiting = []; // jobs that no reader has taken yet
    this.jobs = 0;
  }

  // The answer to job, a message for a reader (see reader.js); urgent, it goes before the
  // jobs waiting. A job that fails, or whose reader stops, rejects with the reason.
  run(job, { urgent = false } = {}) {
    return new Promise((done, failed) => {
      const waiting = { job, done, failed };
      if (urgent) this.waiting.unshift(waiting);
      else this.waiting.push(waiting);
      this.#giveOut();
    });
  }

  #started(url) {
    const reader = { worker: new Worker(url), underWay: new Map() };
    reader.worker.onmessage = (event) => {
      const { job, answer, error } = event.data;
      const { done, failed } = reader.underWay.get(job);
      reader.underWay.delete(job);
      if (error === undefined) done(answer);
      else failed(new Error(error));
      this.#giveOut();
    };
    // A reader that stops takes its jobs with it; the others go on without it.
    reader.worker.onerror = (event) => {
      event.preventDefault();
      this.readers = this.readers.filter((other) => other !== reader);
      for (const { failed } of reader.underWay.values()) failed(new Error(event.message));
      reader.underWay.clear();
      this.#giveOut();
    };
    return reader;
  }

  #giveOut() {
    while (this.waiting.length > 0) {
      if (this.readers.length === 0) {
        for (const { failed } of this.waiting.splice(0)) failed(new Error('no reader could start'));
        return;
      }
      const reader = this.readers.reduce((least, other) => (other.underWay.size < least.underWay.size ? other : least));
      if (reader.underWay.size >= kUnderWay) return;
      const { job, done, failed } = this.waiting.shift();
      const number = ++this.jobs;
      reader.underWay.set(number, { done, failed });
      reader.worker.postMessage({ ...job, job: number });
    }
  }
}
