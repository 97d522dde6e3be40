// Start-up figures of the real program, each run on a fresh display and data folder:
// time from process start to the tray icon docked, and to the page's first get_status
// answered with the status, as medians; then the idle memory of vorla and its web engine
// processes.
// usage: node startup_figures.mjs <path to vorla> [runs]
import {mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {Desktop, waitFor} from './harness.mjs';

const [vorla, runsText = '5'] = process.argv.slice(2);
if (!vorla)
  throw new Error('usage: node startup_figures.mjs <vorla> [runs]');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// The wall-clock time of the log line that says the page's first get_status was answered
// with the status.
function firstAnswerTime(logFile) {
  const line = readFileSync(logFile, 'utf8')
                   .split('\n')
                   .find((l) => l.includes(' answered get_status (ok)'));
  return line ? Date.parse(line.split(' ')[0]) : undefined;
}

function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry))
      continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid))
        children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* the process ended meanwhile */
    }
  }
  const all = [pid];
  for (let i = 0; i < all.length; ++i)
    all.push(...(children.get(all[i]) ?? []));
  return all;
}

function memoryKiB(pids, field) {
  let total = 0;
  for (const pid of pids) {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    total += Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(text)[1]);
  }
  return total;
}

const tray = [];
const answer = [];
let memory;
for (let run = 0; run < Number(runsText); ++run) {
  const artefacts = mkdtempSync(join(tmpdir(), 'vorla-figures-'));
  const desktop = await Desktop.start({vorla, artefacts});
  try {
    await waitFor(() => desktop.trayIcon(), 'the tray icon', 30000);
    tray.push(performance.now() - desktop.startedAt);
    const answeredAt = await waitFor(
        () => firstAnswerTime(join(artefacts, 'vorla.log')), 'the first get_status answered', 30000);
    answer.push(answeredAt - desktop.startedWall);
    if (run === 0) {
      await new Promise((resolve) => setTimeout(resolve, 5000));  // let start-up settle
      const pids = descendants(desktop.vorla.pid);
      memory = {
        processes: pids.length,
        pss: memoryKiB(pids, 'Pss'),
        rss: memoryKiB(pids, 'Rss'),
        mainRss: memoryKiB([desktop.vorla.pid], 'Rss')
      };
    }
  } finally {
    desktop.stop();
    rmSync(artefacts, {recursive: true, force: true});
  }
}
console.log(`runs: ${tray.length}`);
console.log(`tray icon shown: median ${median(tray).toFixed(0)} ms (${
    tray.map((t) => t.toFixed(0)).join(', ')})`);
console.log(`first get_status answered: median ${median(answer).toFixed(0)} ms (${
    answer.map((t) => t.toFixed(0)).join(', ')})`);
console.log(
    `idle memory: ${memory.processes} processes, PSS ${(memory.pss / 1024).toFixed(1)} MiB, ` +
    `RSS ${(memory.rss / 1024).toFixed(1)} MiB (vorla itself ${
        (memory.mainRss / 1024).toFixed(1)} MiB RSS)`);
