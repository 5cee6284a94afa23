// The page's readers: workers that walk the images they are given (reader.js), as many as
// the computer has cores, as TEVIGRAB -x reads images on every core. Each job goes to the
// reader with the fewest under way, and no reader has more than two at once (one walked,
// the next one's image read meanwhile), so that no image is read long before it is walked;
// the jobs the user waits for go before the others.
const kUnderWay = 2;

export class Readers {
  // Starts count readers from the reader's script, source, one after another: each starts
  // once the one before it can take jobs, as readers started all at once are all slow to
  // become ready (fifteen took 300 to 450 ms, where the first of them alone takes 50).
  constructor(source, count) {
    this.url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    this.unstarted = count;
    this.starting = false;
    this.readers = []; // those that take jobs
    this.waiting = []; // jobs that no reader has taken yet
    this.jobs = 0;
    this.#startNext();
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

  #startNext() {
    if (this.unstarted === 0) return;
    this.unstarted -= 1;
    this.starting = true;
    const reader = { worker: new Worker(this.url), underWay: new Map(), ready: false };
    const stopped = (reason) => {
      this.readers = this.readers.filter((other) => other !== reader);
      for (const { failed } of reader.underWay.values()) failed(new Error(reason));
      reader.underWay.clear();
      reader.worker.terminate();
      if (!reader.ready) {
        this.starting = false;
        this.#startNext();
      }
      this.#giveOut();
    };
    reader.worker.onmessage = (event) => {
      const { ready, job, answer, error } = event.data;
      if (ready === false) return stopped(error);
      if (ready) {
        reader.ready = true;
        this.readers.push(reader);
        this.starting = false;
        this.#startNext();
        return this.#giveOut();
      }
      const { done, failed } = reader.underWay.get(job);
      reader.underWay.delete(job);
      if (error === undefined) done(answer);
      else failed(new Error(error));
      this.#giveOut();
    };
    // A reader that stops takes its jobs with it; the others go on without it.
    reader.worker.onerror = (event) => {
      event.preventDefault();
      stopped(event.message);
    };
  }

  #giveOut() {
    while (this.waiting.length > 0) {
      if (this.readers.length === 0) {
        if (this.starting) return;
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
