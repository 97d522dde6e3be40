// Start-up figures of the real program, each run on a fresh display and data folder of a
// user who has finished the introduction: time from process start to the tray icon docked,
// to the page's first get_status answered, and to the main window's shell rendered with
// that status, as medians; then the idle memory of vorla and its web engine processes, with
// both pages loaded. With a history file, each run starts with it as the user's history.
// usage: node startup_figures.mjs <path to vorla> [runs] [history.json]
import {copyFileSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {connectToPages, Desktop, pagesByLabel, waitFor} from './harness.mjs';
import {descendants, memoryKiB, parentOf} from './processes.mjs';

const [vorla, runsText = '5', history] = process.argv.slice(2);
if (!vorla)
  throw new Error('usage: node startup_figures.mjs <vorla> [runs] [history.json]');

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

// Chromium forks its renderers from a zygote process, so they keep the zygote's command line:
// a renderer is a zygote's child.
function renderers(pids) {
  const zygotes = new Set(
      pids.filter((pid) => readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=zygote')));
  return [...zygotes].filter((pid) => zygotes.has(parentOf(pid)));
}

const tray = [];
const answer = [];
const shell = [];
const memory = [];
for (let run = 0; run < Number(runsText); ++run) {
  const artefacts = mkdtempSync(join(tmpdir(), 'vorla-figures-'));
  const desktop = await Desktop.start({
    vorla,
    artefacts,
    settings: {onboarded: true},
    prepare: (dataDir) => history && copyFileSync(history, join(dataDir, 'history.json')),
  });
  let browser;
  try {
    browser = await connectToPages(desktop);
    const {main} = await pagesByLabel(browser);
    // Polled every few milliseconds: the shell is there once the platform description and
    // the settings are in, and the loader stores the status in the same attempt.
    await waitFor(() => main.evaluate(() => document.querySelector('.shell .status-dot') !== null),
                  'the shell', 30000, 5);
    shell.push(performance.now() - desktop.startedAt);
    await waitFor(() => desktop.trayIcon(), 'the tray icon', 30000);
    tray.push(performance.now() - desktop.startedAt);
    const answeredAt = await waitFor(
        () => firstAnswerTime(join(artefacts, 'vorla.log')), 'the first get_status answered', 30000);
    answer.push(answeredAt - desktop.startedWall);
    {
      await new Promise((resolve) => setTimeout(resolve, 5000));  // let start-up settle
      const pids = descendants(desktop.vorla.pid);
      memory.push({
        processes: pids.length,
        renderers: renderers(pids).length,
        pss: memoryKiB(pids, 'Pss'),
        rss: memoryKiB(pids, 'Rss'),
        mainRss: memoryKiB([desktop.vorla.pid], 'Rss')
      });
    }
  } finally {
    await browser?.close().catch(() => {});
    desktop.stop();
    rmSync(artefacts, {recursive: true, force: true});
  }
}
console.log(`runs: ${tray.length}`);
console.log(`tray icon shown: median ${median(tray).toFixed(0)} ms (${
    tray.map((t) => t.toFixed(0)).join(', ')})`);
console.log(`first get_status answered: median ${median(answer).toFixed(0)} ms (${
    answer.map((t) => t.toFixed(0)).join(', ')})`);
console.log(`shell rendered with the status: median ${median(shell).toFixed(0)} ms (${
    shell.map((t) => t.toFixed(0)).join(', ')})`);
const medianOf = (field) => median(memory.map((m) => m[field]));
console.log(`idle memory, medians: ${medianOf('processes')} processes (${medianOf('renderers')} renderers), PSS ${
    (medianOf('pss') / 1024).toFixed(1)} MiB (${memory.map((m) => (m.pss / 1024).toFixed(1)).join(', ')}), RSS ${
    (medianOf('rss') / 1024).toFixed(1)} MiB (vorla itself ${(medianOf('mainRss') / 1024).toFixed(1)} MiB RSS)`);
