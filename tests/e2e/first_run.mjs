// End to end: a new user's first start on Linux in the real vorla. The introduction shows
// the speech model's download with its progress, then its failure with the retry, and says
// on its last step why dictation cannot work yet; Linux offers and starts with right Ctrl;
// and a setting the core cannot store is put back and said so under its control. Each
// state is pictured in both appearances and checked for accessibility.
// usage: node first_run.mjs <path to vorla> <shared folder> <artefacts folder>
import assert from 'node:assert/strict';
import {copyFileSync, existsSync, mkdirSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {join} from 'node:path';

import {
  check,
  clickElement,
  Desktop,
  focusedMainWindow,
  invoke,
  leaveIntroduction,
  pictureInBothAppearances,
  reportChecks,
  waitFor,
} from './harness.mjs';

const [vorla, shared, artefacts] = process.argv.slice(2);
if (!vorla || !shared || !artefacts || !existsSync(vorla))
  throw new Error('usage: node first_run.mjs <path to vorla> <shared folder> <artefacts folder>');

// The catalogue's speech models by a word of their download paths. Which one a new data
// folder downloads first depends on how fast the machine measures.
const MODEL_SIZES = {large: 1081140203, medium: 539212484, small: 175209680};
const VOICE_ACTIVITY_MODEL = 'ggml-silero-v5.1.2.bin';
// Enough of any model for the progress to read 2 %: its reports come every 4 MiB.
const SENT_SHARE = 0.024;

// A model host that answers each request with the start of the speech model asked for, a
// little over 2 % of it, and then waits; `breakOff` ends every answer in the middle, as a
// dropped connection would.
async function startHalfwayModelHost() {
  const responses = new Set();
  const server = createServer((request, response) => {
    const model = Object.keys(MODEL_SIZES).find((name) => request.url.includes(`nb-whisper-${name}`));
    if (!model) {
      response.writeHead(404).end();
      return;
    }
    const size = MODEL_SIZES[model];
    const toSend = Math.round(size * SENT_SHARE);
    response.writeHead(200, {'Content-Length': String(size)});
    responses.add(response);
    let sent = 0;
    const sendMore = () => {
      while (sent < toSend) {
        const piece = Buffer.alloc(Math.min(1 << 20, toSend - sent));
        if (sent === 0)
          piece.write('lmgg');  // the model file's magic
        sent += piece.length;
        if (!response.write(piece))
          return response.once('drain', sendMore);
      }
      return undefined;
    };
    sendMore();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  let requests = 0;
  server.on('request', () => ++requests);
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requests: () => requests,
    breakOff: () => {
      for (const response of responses)
        response.destroy();
      responses.clear();
    },
    close: () => {
      for (const response of responses)
        response.destroy();
      server.close();
    },
  };
}

const textOf = (page, selector) =>
    page.evaluate((selector) => document.querySelector(selector)?.textContent ?? null, selector);
const pillText = (page) => textOf(page, '.onboarding-status [role="status"]');
const notReady = (page) =>
    page.evaluate(() => [...document.querySelectorAll('.not-ready > *')].map((e) => e.textContent));

const host = await startHalfwayModelHost();
const desktop = await Desktop.start({
  vorla,
  artefacts,
  logName: 'vorla-first-run.log',
  env: {VORLA_MODEL_HOST: host.url},
  // Only the speech model is missing, so the progress is that of its download.
  prepare: (dataDir) => {
    mkdirSync(join(dataDir, 'models'), {recursive: true});
    copyFileSync(join(shared, 'fixtures', 'silero-vad-v6.2.0.bin'), join(dataDir, 'models', VOICE_ACTIVITY_MODEL));
  },
});
let browser;
try {
  const opened = await focusedMainWindow(desktop);
  browser = opened.browser;
  const {mainWindow, main} = opened;
  const errors = [];
  main.on('console', (message) => message.type() === 'error' && errors.push(message.text()));

  await check('Linux offers right Ctrl and a new data folder starts with it', async () => {
    const platform = await invoke(main, 'get_platform');
    assert.deepEqual(platform.value.hotkeys, [
      {id: 'fn_space', label: 'Fn + mellomrom'},
      {id: 'fn', label: 'Fn'},
      {id: 'right_option', label: 'Høyre Alt (AltGr)'},
      {id: 'right_command', label: 'Høyre Super (Windows-tasten)'},
      {id: 'right_control', label: 'Høyre Ctrl'},
    ]);
    assert.match(platform.value.hotkey_hint, /AltGr/);
    await waitFor(async () => (await textOf(main, 'h1')) === 'Velkommen til Vorla', 'the introduction');
    assert.equal(await main.evaluate(() => document.querySelector('select').value), 'right_control');
  });

  await check('the introduction shows the speech model downloading, with its progress', async () => {
    await waitFor(async () => (await pillText(main)) === 'Laster ned talemodell, 2 %', 'the download at 2 %', 60000);
    assert.deepEqual(await pictureInBothAppearances(desktop, main, mainWindow.id, 'first-run-downloading'), []);
    await clickElement(main, 'button', 'Neste');
    await clickElement(main, 'button', 'Neste');
    await waitFor(async () => (await textOf(main, 'h1')) === 'Prøv en diktering', 'the last step');
    assert.deepEqual(await notReady(main), ['Vorla kan ikke diktere ennå.', 'Laster ned talemodell, 2 %']);
    assert.equal(await textOf(main, '.try-box'), 'Hold Høyre Ctrl og si noe.');
  });

  await check('a failed download shows its error with the retry, which downloads again', async () => {
    host.breakOff();
    const failure = await waitFor(async () => {
      const text = await pillText(main);
      return text?.startsWith('Kunne ikke laste ned') && text;
    }, 'the download error', 30000);
    assert.deepEqual(await notReady(main), ['Vorla kan ikke diktere ennå.', failure]);
    assert.deepEqual(await pictureInBothAppearances(desktop, main, mainWindow.id, 'first-run-failed'), []);
    const before = host.requests();
    await clickElement(main, '.onboarding-status button', 'Prøv igjen');
    await waitFor(() => host.requests() > before, 'the download to start again', 30000);
    await waitFor(async () => (await pillText(main))?.startsWith('Laster ned talemodell'), 'the download again');
  });

  await check('skipping the introduction stores right Ctrl', async () => {
    const settings = await leaveIntroduction(desktop, main, 'Hopp over');
    assert.deepEqual([settings.onboarded, settings.hotkey], [true, 'right_control']);
  });

  await check('a setting the core cannot store is put back, and the row says so', async () => {
    await clickElement(main, 'nav button', 'Innstillinger');
    // A folder where the settings file should be: the file cannot be replaced, even by root,
    // for whom a folder without write permission is no obstacle.
    const file = join(desktop.dataDir, 'settings.json');
    rmSync(file);
    mkdirSync(join(file, 'blocked'), {recursive: true});
    await clickElement(main, 'label', 'Hold inne');
    await main.keyboard.press('ArrowUp');
    const row = () => main.evaluate(() => {
      const select = document.querySelector('select');
      const failure = select.closest('.row').querySelector('.failure');
      return {value: select.value, failure: failure?.firstChild?.textContent ?? null};
    });
    await waitFor(async () => (await row()).failure !== null, 'the failure under the hotkey row', 10000);
    assert.deepEqual(await row(), {value: 'right_control', failure: 'Kunne ikke lagre endringen.'});
    assert.deepEqual((await invoke(main, 'get_settings')).value.hotkey, 'right_control');
    assert.deepEqual(await pictureInBothAppearances(desktop, main, mainWindow.id, 'refused-save'), []);
  });

  await check('the page reported only the refused save', async () => {
    assert.deepEqual(errors.filter((e) => !e.startsWith('save_settings failed:')), []);
  });
} finally {
  await browser?.close().catch(() => {});
  desktop.stop();
  host.close();
}
reportChecks();
