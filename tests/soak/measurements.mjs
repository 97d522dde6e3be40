// The figures the soak test keeps at each checkpoint: the memory (proportional set size) of
// vorla and every process below it (the web engine's zygotes, renderer and GPU process),
// the descriptors and threads of the vorla process itself, how many processes there are,
// and the entries of its history and statistics files.
import {existsSync, readFileSync} from 'node:fs';
import {join} from 'node:path';

import {descendants, memoryKiB, openDescriptors, threadNames} from '../e2e/processes.mjs';

// How long the program is left alone before a checkpoint: the dictation's threads end and
// the audio stream closes.
export const SETTLE_MS = 1000;

// A full garbage collection in the pages' renderer, so that a checkpoint measures what the
// pages hold on to, not how far the JavaScript engine has put off collecting.
export async function collectGarbage(pages) {
  for (const page of pages) {
    const session = await page.context().newCDPSession(page);
    await session.send('HeapProfiler.collectGarbage');
    await session.detach();
  }
}

export class Measurements {
  constructor(desktop, started) {
    this.desktop = desktop;
    this.started = started;
    this.rows = [];
  }

  take(dictations) {
    const pid = this.desktop.vorla.pid;
    const pids = descendants(pid);
    const names = threadNames(pid);
    const row = {
      dictations,
      seconds: Math.round((Date.now() - this.started) / 1000),
      pss_kib: memoryKiB(pids, 'Pss'),
      vorla_pss_kib: memoryKiB([pid], 'Pss'),
      fds: openDescriptors(pid),
      threads: names.length,
      thread_names: names,
      processes: pids.length,
      history_entries: this.#dataFile('history.json', []).length,
      stats_dictations: this.#dataFile('stats.json', {dictations: 0}).dictations,
    };
    this.rows.push(row);
    console.log(`# after ${dictations} dictations (${row.seconds} s): PSS ${
        (row.pss_kib / 1024).toFixed(1)} MiB in ${row.processes} processes (vorla ${
        (row.vorla_pss_kib / 1024).toFixed(1)} MiB), ${row.fds} fds, ${
        row.threads} threads, ${row.history_entries} history entries, ${
        row.stats_dictations} dictations counted`);
    return row;
  }

  at(dictations) {
    return this.rows.find((row) => row.dictations === dictations);
  }

  #dataFile(name, absent) {
    const file = join(this.desktop.dataDir, name);
    return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : absent;
  }
}
