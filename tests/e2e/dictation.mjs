// End-to-end dictation: the real vorla with a crafted speech model of the catalogue's size,
// the real voice-activity model, a microphone fed by PulseAudio, the hotkey held with
// xdotool and a real text window that receives the paste.
// usage: node dictation.mjs <vorla> <make_test_models> <shared folder> <artefacts folder>
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';

import {
  PHRASE,
  speechSample,
  startDictationDesktop,
  untilIdleAfterSetup,
} from './dictation_setup.mjs';
import {
  accessibilityViolations,
  check,
  clickElement,
  connectToPages,
  invoke,
  pagesByLabel,
  pictureInBothAppearances,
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
    await untilIdleAfterSetup(pages.main);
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

  const mainWindow = await (async () => {
    await desktop.chooseTrayItemFromBottom(2);
    return waitFor(() => desktop.mainWindow(), 'the main window', 10000);
  })();

  await check('the overview counts the dictation in its figures and today\'s bar', async () => {
    await waitFor(() => pages.main.evaluate(() => document.querySelector('.chart') !== null), 'the overview');
    const overview = await pages.main.evaluate(() => ({
      written: [...document.querySelectorAll('.figure')].find((f) => f.textContent.endsWith('ord skrevet'))
                   ?.querySelector('.figure-value').textContent,
      total: document.querySelector('.chart-total').textContent,
      today: (({className, style, parentElement}) => ({
               className, height: style.height, title: parentElement.parentElement.title}))(
          document.querySelector('.chart-day:last-child .chart-bar')),
      footer: document.querySelector('.page-footer').textContent,
    }));
    const pad = (n) => String(n).padStart(2, '0');
    const now = new Date();
    const today = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
    assert.deepEqual(overview, {
      written: '7',
      total: '7 ord',
      today: {className: 'chart-bar today', height: '56px', title: `${today}: 7 ord`},
      footer: '1 dikteringer, 7 ord i snitt per diktering. Tid spart regnes mot 40 ord i minuttet på tastaturet.',
    });
    assert.deepEqual(await pictureInBothAppearances(desktop, pages.main, mainWindow.id, 'overview-after-dictation'), []);
  });

  await check('the history page shows, finds, copies and clears the dictation', async () => {
    const entries = () => pages.main.evaluate(() => [...document.querySelectorAll('.entry-text')].map((e) => e.textContent));
    const notes = () => pages.main.evaluate(() => document.querySelector('.empty-note')?.textContent);
    await clickElement(pages.main, 'nav button', 'Historikk');
    await waitFor(async () => (await entries()).length === 1, 'the entry');
    assert.deepEqual(await entries(), [PHRASE]);

    await clickElement(pages.main, 'input[type="search"]');
    await pages.main.keyboard.type(' PRØVE ');
    assert.deepEqual(await entries(), [PHRASE]);
    await pages.main.keyboard.type('x');
    await waitFor(async () => (await notes()) === 'Ingen treff.', 'no match');
    await pages.main.keyboard.press('Control+A');
    await pages.main.keyboard.press('Backspace');
    await waitFor(async () => (await entries()).length === 1, 'the entry again');
    assert.deepEqual(await pictureInBothAppearances(desktop, pages.main, mainWindow.id, 'history-after-dictation'), []);

    await clickElement(pages.main, '.entry button', 'Kopier');
    await waitFor(() => pages.main.evaluate(() => document.querySelector('.entry-actions').textContent === 'Kopiert'),
                  'the copy to be confirmed', 5000);
    assert.equal(await desktop.x('xclip', '-o', '-selection', 'clipboard'), PHRASE);

    await clickElement(pages.main, 'button', 'Tøm');
    await clickElement(pages.main, 'button', 'Tøm alt');
    await waitFor(async () => (await notes()) === 'Ingen dikteringer enda.', 'the empty history');
    assert.deepEqual(JSON.parse(readFileSync(join(desktop.dataDir, 'history.json'), 'utf8')), []);
  });
} finally {
  await browser?.close().catch(() => {});
  desktop.stop();
}
reportChecks();
