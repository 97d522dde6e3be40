// End-to-end on a Wayland desktop that offers nothing: headless weston has no seat, so no
// data control, no virtual keyboard, and no desktop portal runs. Vorla starts, says what
// is missing, dictates from the command line and stays up.
// usage: node wayland_bare.mjs <vorla> <make_test_models> <shared folder> <artefacts folder>
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';

import {modelInstaller, PHRASE, speechSample} from './dictation_setup.mjs';
import {check, connectToPages, invoke, pagesByLabel, reportChecks, waitFor} from './harness.mjs';
import {WaylandDesktop} from './wayland_harness.mjs';

const [vorla, makeTestModels, shared, artefacts] = process.argv.slice(2);
if (!vorla || !makeTestModels || !shared || !artefacts)
  throw new Error('usage: node wayland_bare.mjs <vorla> <make_test_models> <shared> <artefacts>');

const NO_SHORTCUT = 'Skrivebordet gir ingen global hurtigtast. Knytt «vorla toggle» til en tastatursnarvei.';
const vorlaLog = () => readFileSync(join(artefacts, 'vorla-weston.log'), 'utf8');

const speech = await speechSample(shared, artefacts);
const desktop = await WaylandDesktop.start({
  vorla,
  artefacts,
  compositor: 'weston',
  portal: false,
  tray: false,
  sound: true,
  logName: 'vorla-weston.log',
  settings: {onboarded: true, model: 'small', play_sounds: false},
  prepare: modelInstaller(makeTestModels, shared),
});
let browser;
try {
  browser = await connectToPages(desktop);
  const pages = await pagesByLabel(browser);
  const status = async () => (await invoke(pages.main, 'get_status')).value;

  await check('says in the header that the desktop has no global hotkey', async () => {
    const reply = await waitFor(async () => {
      const now = await status();
      return now?.hotkey_error && now;
    }, 'the hotkey error');
    assert.equal(reply.hotkey_error, NO_SHORTCUT);
    await waitFor(async () => (await status())?.status.kind === 'idle', 'the speech model', 60000);
    await waitFor(
        async () => (await pages.main.evaluate(() => document.querySelector('.header')?.textContent ?? ''))
                        .includes(NO_SHORTCUT),
        'the header to show it', 10000);
  });

  await check('the settings page tells which command to bind', async () => {
    const platform = (await invoke(pages.main, 'get_platform')).value;
    assert.match(platform.hotkey_hint, /Knytt kommandoen «vorla toggle» til en tastatursnarvei/);
    assert.equal(platform.hotkey_trigger, null);
  });

  await check('vorla toggle dictates; the text that cannot reach the clipboard is kept in the history', async () => {
    assert.equal((await desktop.runVorlaCommand('toggle')).code, 0);
    await waitFor(async () => (await status())?.status.kind === 'recording', 'recording to start', 10000);
    await desktop.playIntoMicrophone(speech);
    assert.equal((await desktop.runVorlaCommand('toggle')).code, 0);
    const history = await waitFor(async () => {
      const entries = (await invoke(pages.main, 'get_history')).value;
      return entries?.length && entries;
    }, 'the dictation in the history', 60000);
    assert.equal(history[0].formatted, PHRASE);
    await waitFor(async () => (await status())?.status.kind === 'idle', 'idle again', 10000);
    assert.match(vorlaLog(), /paste failed: Fikk ikke tilgang til utklippstavlen: .*Missing a seat/);
  });

  await check('never shows the overlay as a window that could take the focus', async () => {
    assert.match(vorlaLog(), /the overlay is not shown/);
  });

  await check('a command with nothing running answers with code 1 and a Norwegian line', async () => {
    desktop.vorla.kill('SIGTERM');
    assert.equal((await desktop.exited).code, 0);
    const alone = await desktop.runVorlaCommand('press');
    assert.deepEqual([alone.code, alone.stderr], [1, 'vorla: Vorla kjører ikke.\n']);
  });

  reportChecks();
} finally {
  await browser?.close().catch(() => {});
  desktop.stop();
}
