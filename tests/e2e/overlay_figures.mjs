// How steadily the overlay's level meter follows the microphone while the main window is
// open, for one or more builds of vorla side by side: the time between two successive
// redraws of the bars during a 4 s dictation (the core sends a level every 66 ms), as the
// median, the 95th percentile and the largest gap, over a few dictations per build.
// usage: node overlay_figures.mjs <make_test_models> <shared folder> <vorla> [<vorla>...]
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {speechSample, startDictationDesktop} from './dictation_setup.mjs';
import {connectToPages, pagesByLabel, waitFor} from './harness.mjs';

const [makeTestModels, shared, ...builds] = process.argv.slice(2);
if (!makeTestModels || !shared || builds.length === 0)
  throw new Error('usage: node overlay_figures.mjs <make_test_models> <shared> <vorla> [<vorla>...]');
const DICTATIONS = 3;

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};

// The gaps between the bar redraws of one dictation with the main window shown.
async function dictationGaps(vorla, artefacts, speech) {
  const desktop = await startDictationDesktop(
      {vorla, makeTestModels, shared, artefacts, logName: 'vorla-overlay-figures.log'});
  let browser;
  try {
    browser = await connectToPages(desktop);
    const pages = await pagesByLabel(browser);
    const status = () => pages.main.evaluate(() => document.querySelector('.status-dot')?.dataset.kind);
    await waitFor(async () => (await status()) === 'idle', 'the speech model to load', 60000);
    await desktop.chooseTrayItemFromBottom(2);
    await waitFor(() => desktop.mainWindow(), 'the main window', 10000);
    await pages.overlay.evaluate(() => {
      window.redraws = [];
      const pill = document.querySelector('.pill');
      new MutationObserver(() => window.redraws.push(performance.now()))
          .observe(pill, {attributes: true, attributeFilter: ['style'], subtree: true});
    });
    await desktop.x('xdotool', 'keydown', 'Alt_R');
    await desktop.playIntoMicrophone(speech);
    await desktop.x('xdotool', 'keyup', 'Alt_R');
    const redraws = await pages.overlay.evaluate(() => window.redraws);
    return redraws.slice(1).map((t, i) => t - redraws[i]);
  } finally {
    await browser?.close().catch(() => {});
    desktop.stop();
  }
}

const artefacts = mkdtempSync(join(tmpdir(), 'vorla-overlay-figures-'));
try {
  const speech = await speechSample(shared, artefacts);
  const gaps = new Map(builds.map((build) => [build, []]));
  // Builds take turns, so that a slow moment of the machine hits them alike.
  for (let round = 0; round < DICTATIONS; ++round) {
    for (const build of builds)
      gaps.get(build).push(...(await dictationGaps(build, artefacts, speech)));
  }
  for (const [build, values] of gaps) {
    console.log(`${build}: ${values.length} redraws, gap median ${percentile(values, 0.5).toFixed(1)} ms, p95 ${
        percentile(values, 0.95).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms`);
  }
} finally {
  rmSync(artefacts, {recursive: true, force: true});
}
