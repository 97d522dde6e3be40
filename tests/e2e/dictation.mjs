// End-to-end dictation: the real vorla with a crafted speech model of the catalogue's size,
// the real voice-activity model, a microphone fed by PulseAudio, the hotkey held with
// xdotool and a real text window that receives the paste.
// usage: node dictation.mjs <vorla> <make_test_models> <shared folder> <artefacts folder>
import assert from 'node:assert/strict';

import {PHRASE, speechSample, startDictationDesktop} from './dictation_setup.mjs';
import {
  accessibilityViolations,
  check,
  connectToPages,
  invoke,
  pagesByLabel,
  reportChecks,
  waitFor,
} from './harness.mjs';

const [vorla, makeTestModels, shared, artefacts] = process.argv.slice(2);
if (!vorla || !makeTestModels || !shared || !artefacts)
  throw new Error('usage: node dictation.mjs <vorla> <make_test_models> <shared> <artefacts>');

const DICTATION = ['recording', 'transcribing', 'formatting', 'pasting', 'idle'];

// Collects, in the main page, the status kinds and the history and stats events.
function watchMainPage(page) {
  return page.evaluate(() => {
    window.seen = [];
    window.vorla.listen('status', (status) => window.seen.push(status.kind));
    window.vorla.listen('history', (payload) => window.seen.push(`history ${payload}`));
    window.vorla.listen('stats', (payload) => window.seen.push(`stats ${payload}`));
  });
}

// Collects, in the overlay page, each state of the pill as "mode shown name", and every set
// of bar heights it draws while recording.
function watchOverlayPage(page) {
  return page.evaluate(() => {
    const pill = document.querySelector('.pill');
    window.pillStates = [];
    window.barHeights = [];
    new MutationObserver(() => {
      const state = `${pill.dataset.mode} ${pill.dataset.shown} ${pill.getAttribute('aria-label')}`;
      if (window.pillStates.at(-1) !== state)
        window.pillStates.push(state);
      if (pill.dataset.mode === 'recording')
        window.barHeights.push([...pill.querySelectorAll('.bar')].map((bar) => parseFloat(bar.style.height)));
    }).observe(pill, {attributes: true, subtree: true, childList: true});
  });
}

const speech = await speechSample(shared, artefacts);
const desktop =
    await startDictationDesktop({vorla, makeTestModels, shared, artefacts, logName: 'vorla-dictation.log'});
let browser;
try {
  browser = await connectToPages(desktop);
  const pages = await pagesByLabel(browser);

  await check('setup finds the models present and loads the speech model', async () => {
    await waitFor(async () => {
      const reply = await invoke(pages.main, 'get_status');
      assert.notEqual(reply.value?.status.kind, 'error', JSON.stringify(reply));
      return reply.value?.status.kind === 'idle';
    }, 'the status to become idle', 60000);
  });

  const textWindow = await desktop.openTextWindow();
  await Promise.all([watchMainPage(pages.main), watchOverlayPage(pages.overlay)]);

  await check('holding the hotkey records, shows the overlay and keeps the focus', async () => {
    await desktop.x('xdotool', 'keydown', 'Alt_R');
    await waitFor(
        () => pages.main.evaluate(() => window.seen.includes('recording')), 'recording to start',
        10000);
    await waitFor(
        async () => (await desktop.windows()).some((w) => w.width === 260 && w.height === 60),
        'the overlay to show', 10000);
    assert.equal((await desktop.x('xdotool', 'getactivewindow')).trim(), textWindow.id);
    const playing = desktop.playIntoMicrophone(speech);
    // A picture of the meter while the speech is loud.
    await waitFor(
        () => pages.overlay.evaluate(() => window.barHeights.at(-1)?.filter((h) => h > 40).length >= 3),
        'the level meter to rise', 10000);
    const overlay = await desktop.overlayWindow();
    await desktop.screenshot('overlay-recording.png', overlay.id);
    // The layout box, which the pill's scale while it animates does not change.
    const pill = await pages.overlay.evaluate(() => {
      const {offsetLeft: x, offsetTop: y, offsetWidth: width, offsetHeight: height} =
          document.querySelector('.pill');
      return {width, height, centre: [x + width / 2, y + height / 2]};
    });
    assert.deepEqual(pill, {width: 60, height: 22, centre: [130, 30]}, 'a capsule in the middle');
    assert.deepEqual(await accessibilityViolations(pages.overlay), [], 'the recording pill');
    await playing;
    await desktop.x('xdotool', 'keyup', 'Alt_R');
  });

  await check('releasing it pastes the cleaned text into the focused window', async () => {
    assert.equal(await waitFor(() => textWindow.text(), 'the paste', 60000), PHRASE);
    assert.equal((await desktop.x('xdotool', 'getactivewindow')).trim(), textWindow.id);
  });

  await check('the main page hears of each step; the overlay pill shows each one', async () => {
    const main = await waitFor(
        () => pages.main.evaluate(() => window.seen.includes('stats null') && window.seen),
        'the main page to hear of it', 10000);
    const statuses = main.filter((s) => !/^(history|stats) /.test(s));
    assert.deepEqual(statuses, DICTATION, JSON.stringify(main));
    assert.ok(main.indexOf('history null') < main.indexOf('stats null'), JSON.stringify(main));
    const pill = await waitFor(
        () => pages.overlay.evaluate(() => window.pillStates.at(-1)?.startsWith('hidden') && window.pillStates),
        'the pill to hide', 10000);
    assert.deepEqual(pill, [
      'recording false Lytter',  // laid out hidden first, so that it animates in
      'recording true Lytter',
      'working true Transkriberer',
      'working true Formaterer',
      'done true Limer inn',
      'hidden false Klar',
    ]);
    const heights = await pages.overlay.evaluate(() => window.barHeights);
    assert.ok(heights.every((bars) => bars.length === 6 && bars.every((h) => h >= 15 && h <= 100)));
    assert.ok(new Set(heights.map(String)).size > 3, 'the bars follow the level');
  });

  await check('the dictation is in the history and the statistics', async () => {
    const history = await invoke(pages.main, 'get_history');
    assert.equal(history.value.length, 1, JSON.stringify(history));
    assert.equal(history.value[0].formatted, PHRASE);
    const stats = await invoke(pages.main, 'get_stats');
    assert.equal(stats.value.dictations, 1, JSON.stringify(stats));
    assert.equal(stats.value.words, 7);
  });

  await check('the overlay hides once the dictation is over', async () => {
    await waitFor(
        async () => !(await desktop.windows()).some((w) => w.width === 260 && w.height === 60),
        'the overlay to hide', 10000);
  });
} finally {
  await browser?.close().catch(() => {});
  desktop.stop();
}
reportChecks();
