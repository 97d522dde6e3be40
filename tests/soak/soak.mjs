// Soak test: the real vorla on the dictation desktop (crafted speech model, real
// voice-activity model, PulseAudio microphone, a real text window) driven through many
// dictations by the hotkey, with varied pauses, the main window open on the history page at
// every checkpoint and a settings change at every half checkpoint. At every checkpoint it
// records the memory of vorla and its web engine processes (after a garbage collection in
// the pages), vorla's descriptors and threads, and the entries of history.json and
// stats.json, into soak.csv and soak.png among the artefacts; at the end it checks that
// nothing grew.
// usage: node soak.mjs <dictations> <vorla> <make_test_models> <shared folder> <artefacts>
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';

import {
  PHRASE,
  speechSample,
  startDictationDesktop,
  untilIdleAfterSetup,
} from '../e2e/dictation_setup.mjs';
import {
  check,
  clickElement,
  connectToPages,
  invoke,
  pagesByLabel,
  reportChecks,
  waitFor,
} from '../e2e/harness.mjs';

import {collectGarbage, Measurements, SETTLE_MS} from './measurements.mjs';
import {pauses} from './pauses.mjs';
import {writeReport} from './report.mjs';

const [countText, vorla, makeTestModels, shared, artefacts] = process.argv.slice(2);
if (!countText || !vorla || !makeTestModels || !shared || !artefacts) {
  throw new Error(
      'usage: node soak.mjs <dictations> <vorla> <make_test_models> <shared> <artefacts>');
}

// A checkpoint every tenth of the run, at least every ten dictations, so that a short run
// still has a first checkpoint past the warm-up and several after it.
const DICTATIONS = Number(countText);
const CHECKPOINT_EVERY = Math.max(10, DICTATIONS / 10);
const SETTINGS_EVERY = CHECKPOINT_EVERY / 2;
if (!Number.isInteger(DICTATIONS / CHECKPOINT_EVERY) || !Number.isInteger(SETTINGS_EVERY))
  throw new Error(`${DICTATIONS} dictations do not make whole checkpoints`);

// The history keeps the newest entries only.
const MAX_HISTORY_ENTRIES = 200;
// Until the history is full, the program holds (and the history page shows) one more entry
// at each dictation: growth with a bound. The end is compared with the first checkpoint at
// which the history is full, or with the first checkpoint of a run too short to fill it.
const REFERENCE = DICTATIONS > MAX_HISTORY_ENTRIES ?
    Math.max(CHECKPOINT_EVERY, Math.ceil(MAX_HISTORY_ENTRIES / CHECKPOINT_EVERY) * CHECKPOINT_EVERY) :
    CHECKPOINT_EVERY;
// Memory at the reference may grow by less than this to the end. One reading differs from
// the next by up to 8 % without any leak (the program's heap and the web engine's caches
// come and go in blocks of about 30 MiB), so each side is the median of three readings: the
// reference's and the two after it, and the last three. A short run, too short to average
// that out, is held to 12 %, which a leak of 2 MiB per dictation still exceeds within its
// forty dictations.
const MEMORY_GROWTH_LIMIT = DICTATIONS > MAX_HISTORY_ENTRIES ? 1.05 : 1.12;
const READINGS_PER_SIDE = 3;
const medianMemory = (rows) => rows.map((row) => row.pss_kib).sort((a, b) => a - b)[1];
// The reference's memory, once its three readings are there.
const referenceMemory = (rows) => {
  const readings = rows.filter((row) => row.dictations >= REFERENCE).slice(0, READINGS_PER_SIDE);
  return readings.length === READINGS_PER_SIDE ? medianMemory(readings) : undefined;
};
// Half a second of "And so my fellow Americans", long enough for the voice-activity model
// to find speech. The null sink's monitor hears only what is played, so each recording
// holds the clip (0.51 s) and stays above the shortest one the pipeline keeps (0.4 s).
const CLIP = {start: 0.3, seconds: 0.5};
const PHRASE_WORDS = PHRASE.split(/\s+/).length;
// What the text window holds after `n` dictations: each paste is followed by a Return the
// test types, which the raw terminal records as a carriage return.
const SEPARATOR = '\r';
const pastedAfter = (n) => (PHRASE + SEPARATOR).repeat(n);

// Keeps the status the main page hears, and the first error status; nothing that grows.
function watchStatus(page) {
  return page.evaluate(() => {
    window.soak = {kind: 'unknown', error: undefined};
    window.vorla.listen('status', (status) => {
      window.soak.kind = status.kind;
      if (status.kind === 'error')
        window.soak.error ??= JSON.stringify(status);
    });
  });
}

function waitForStatus(page, kind, what) {
  return waitFor(async () => {
    const {kind: now, error} = await page.evaluate(() => window.soak);
    // An error status returns to idle by itself after a few seconds; any one seen fails.
    assert.equal(error, undefined, `the status became an error: ${error}`);
    return now === kind;
  }, what, 30000);
}

function readDataFile(desktop, name) {
  return JSON.parse(readFileSync(join(desktop.dataDir, name), 'utf8'));
}

// The texts the history page lists, top first.
function historyPageEntries(page) {
  return page.evaluate(() => [...document.querySelectorAll('.entry-text')].map((e) => e.textContent));
}

const started = Date.now();
const speech = await speechSample(shared, artefacts, CLIP);
const desktop = await startDictationDesktop(
    {vorla, makeTestModels, shared, artefacts, logName: 'vorla-soak.log'});
const measurements = new Measurements(desktop, started);
let browser;
try {
  browser = await connectToPages(desktop);
  const pages = await pagesByLabel(browser);
  await watchStatus(pages.main);

  await check('setup finds the models present and loads the speech model', async () => {
    await untilIdleAfterSetup(pages.main);
  });
  const textWindow = await desktop.openTextWindow();
  const pasted = () => textWindow.text();
  const focused = async () => (await desktop.x('xdotool', 'getactivewindow')).trim();
  // The figures at checkpoint `n`, added to the report at once, so that it holds every
  // checkpoint reached even if the run ends early.
  const record = async (n) => {
    await collectGarbage([pages.main, pages.overlay]);
    measurements.take(n);
    const reference = referenceMemory(measurements.rows);
    writeReport(artefacts, measurements.rows, reference && MEMORY_GROWTH_LIMIT * reference);
  };
  await record(0);

  // One dictation by the hotkey into the text window, then the Return that separates it
  // from the next.
  const dictate = async (n) => {
    await desktop.x('xdotool', 'keydown', 'Alt_R');
    await waitForStatus(pages.main, 'recording', `dictation ${n} to record`);
    await desktop.playIntoMicrophone(speech);
    await desktop.x('xdotool', 'keyup', 'Alt_R');
    const expected = pastedAfter(n - 1) + PHRASE;
    const text = await waitFor(() => pasted().length >= expected.length && pasted(),
                               `the paste of dictation ${n}`, 30000);
    assert.ok(text === expected, `after dictation ${n} the text window ends with ${
        JSON.stringify(text.slice(-3 * PHRASE.length))}`);
    await waitForStatus(pages.main, 'idle', `dictation ${n} to end`);
    await desktop.x('xdotool', 'key', 'Return');
    await waitFor(() => pasted().length === expected.length + 1, `the Return after dictation ${n}`,
                  10000);
  };

  // The main window shown from the tray and turned to the history page, which lists the
  // `listed` newest dictations; the text window gets the focus back, for the paste.
  const openHistoryPage = async (listed) => {
    await desktop.chooseTrayItemFromBottom(2);
    const mainWindow = await waitFor(() => desktop.mainWindow(), 'the main window', 10000);
    await clickElement(pages.main, 'nav button', 'Historikk');
    await waitFor(async () => (await historyPageEntries(pages.main)).length === listed,
                  `the history page to list ${listed} entries`, 10000);
    await desktop.x('xdotool', 'windowactivate', '--sync', textWindow.id);
    return mainWindow;
  };

  // Closes the main window as its user would: the window manager's Alt+F4.
  const closeMainWindow = async (mainWindow) => {
    await desktop.x('xdotool', 'windowactivate', '--sync', mainWindow.id);
    await desktop.x('xdotool', 'key', 'alt+F4');
    await waitFor(async () => !(await desktop.mainWindow()), 'the main window to close', 10000);
    await desktop.x('xdotool', 'windowactivate', '--sync', textWindow.id);
  };

  // Turns `restore_clipboard` over: harmless to the paste, read anew by every dictation.
  const changeSettings = async () => {
    const current = (await invoke(pages.main, 'get_settings')).value;
    const changed = {...current, restore_clipboard: !current.restore_clipboard};
    assert.deepEqual(await invoke(pages.main, 'save_settings', {settings: changed}), {ok: true, value: null});
    assert.deepEqual(readDataFile(desktop, 'settings.json'), changed);
  };

  const pause = pauses();
  for (let first = 1; first <= DICTATIONS; first += CHECKPOINT_EVERY) {
    const last = first + CHECKPOINT_EVERY - 1;
    await check(`dictations ${first} to ${last} each paste the phrase once`, async () => {
      for (let n = first; n <= last; ++n) {
        const withWindow = n === last;
        const mainWindow = withWindow && await openHistoryPage(Math.min(n - 1, MAX_HISTORY_ENTRIES));
        await dictate(n);
        if (withWindow) {
          const listed = Math.min(n, MAX_HISTORY_ENTRIES);
          await waitFor(async () => (await historyPageEntries(pages.main)).length === listed,
                        `the history page to list dictation ${n}`, 10000);
          assert.deepEqual(await historyPageEntries(pages.main), Array(listed).fill(PHRASE));
          await closeMainWindow(mainWindow);
        }
        if (n % SETTINGS_EVERY === 0)
          await changeSettings();
        assert.equal(await focused(), textWindow.id, `the text window has the focus after dictation ${n}`);
        await new Promise((resolve) => setTimeout(resolve, n === last ? SETTLE_MS : pause()));
      }
      await record(last);
    });
  }

  await check('the statistics count every dictation, and their days add up to the totals', async () => {
    const stats = readDataFile(desktop, 'stats.json');
    assert.equal(stats.dictations, DICTATIONS);
    assert.equal(stats.words, DICTATIONS * PHRASE_WORDS);
    assert.ok(stats.audio_seconds >= DICTATIONS * 0.4, `${stats.audio_seconds} s recorded`);
    const days = Object.values(stats.days);
    const sum = (field) => days.reduce((total, day) => total + day[field], 0);
    assert.equal(sum('dictations'), stats.dictations);
    assert.equal(sum('words'), stats.words);
    assert.ok(Math.abs(sum('audio_seconds') - stats.audio_seconds) <= 1e-9 * stats.audio_seconds,
              `days ${sum('audio_seconds')} s, total ${stats.audio_seconds} s`);
    assert.deepEqual((await invoke(pages.main, 'get_stats')).value, stats);
  });

  await check('the history holds the newest dictations up to its cap, newest first', async () => {
    const history = readDataFile(desktop, 'history.json');
    assert.equal(history.length, Math.min(DICTATIONS, MAX_HISTORY_ENTRIES));
    assert.deepEqual(history.map((entry) => entry.formatted), Array(history.length).fill(PHRASE));
    const dates = history.map((entry) => Date.parse(entry.date));
    assert.ok(dates.every((date, i) => i === 0 || date <= dates[i - 1]), 'dates newest first');
    assert.ok(dates.at(-1) >= started, 'every entry is from this run');
    assert.equal(new Set(history.map((entry) => entry.id)).size, history.length, 'ids unique');
    assert.deepEqual((await invoke(pages.main, 'get_history')).value, history);
    const spent = (field) => {
      const sorted = history.map((entry) => entry[field]).sort((a, b) => a - b);
      return `median ${sorted[Math.floor(sorted.length / 2)]} ms, longest ${sorted.at(-1)} ms`;
    };
    console.log(`# the last ${history.length} dictations: recognition ${spent('transcribe_ms')}, ` +
                `cleanup ${spent('format_ms')}`);
  });

  await check('every paste arrived in the text window, once', async () => {
    assert.ok(pasted() === pastedAfter(DICTATIONS), 'the text window holds each phrase once');
  });

  const first = measurements.at(CHECKPOINT_EVERY);
  const end = measurements.at(DICTATIONS);
  const reference = referenceMemory(measurements.rows);
  const endMemory = medianMemory(measurements.rows.slice(-READINGS_PER_SIDE));
  const growth = (from, to) => `${((to / from - 1) * 100).toFixed(1)} %`;
  console.log(`# memory from dictation ${CHECKPOINT_EVERY} to the end, one reading each: ${
      growth(first.pss_kib, end.pss_kib)}; from dictation ${REFERENCE}, median of three: ${
      growth(reference, endMemory)}`);
  await check(`memory grows by less than ${Math.round((MEMORY_GROWTH_LIMIT - 1) * 100)} % from dictation ${
      REFERENCE} to the end`, async () => {
    assert.ok(endMemory < MEMORY_GROWTH_LIMIT * reference,
              `PSS ${reference} KiB from dictation ${REFERENCE}, ${endMemory} KiB at the end (medians of three)`);
  });

  // The web engine's thread pool in the vorla process lets idle workers go, so a count may
  // end lower than it was; higher is a leak.
  await check(`descriptors, threads and processes end no higher than after dictation ${
      CHECKPOINT_EVERY}`, async () => {
    assert.ok(end.fds <= first.fds, `${first.fds} descriptors after ${CHECKPOINT_EVERY}, ${end.fds} at the end`);
    assert.ok(end.threads <= first.threads,
              `threads after ${CHECKPOINT_EVERY} and at the end: ${JSON.stringify(first.thread_names)}, ${
                  JSON.stringify(end.thread_names)}`);
    assert.ok(end.processes <= first.processes,
              `${first.processes} processes after ${CHECKPOINT_EVERY}, ${end.processes} at the end`);
  });
} finally {
  await browser?.close().catch(() => {});
  desktop.stop();
}
reportChecks();
