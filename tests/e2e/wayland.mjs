// End-to-end on Wayland: the real vorla on headless sway, with the desktop portal's global
// shortcut (mocked back end) as the hotkey, a PulseAudio microphone, the crafted speech
// model, and a Wayland-native text window that receives the paste; then the same desktop
// driven from the command line (`vorla press`, `release`, `toggle`).
// usage: node wayland.mjs <vorla> <make_test_models> <shared folder> <artefacts folder>
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';

import {modelInstaller, PHRASE, speechSample} from './dictation_setup.mjs';
import {check, connectToPages, invoke, pagesByLabel, reportChecks, waitFor} from './harness.mjs';
import {WaylandDesktop} from './wayland_harness.mjs';

const [vorla, makeTestModels, shared, artefacts] = process.argv.slice(2);
if (!vorla || !makeTestModels || !shared || !artefacts)
  throw new Error('usage: node wayland.mjs <vorla> <make_test_models> <shared> <artefacts>');

const EARLIER = 'tidligere på utklippstavlen';

function vorlaLog() {
  return readFileSync(join(artefacts, 'vorla-wayland.log'), 'utf8');
}

async function statusKind(page) {
  return (await invoke(page, 'get_status')).value?.status.kind;
}

// Collects the main page's status kinds from now on.
function watchStatuses(page) {
  return page.evaluate(() => {
    window.seen = [];
    window.vorla.listen('status', (status) => window.seen.push(status.kind));
  });
}

const seenStatuses = (page) => page.evaluate(() => window.seen);

const speech = await speechSample(shared, artefacts);
const desktop = await WaylandDesktop.start({
  vorla,
  artefacts,
  sound: true,
  logName: 'vorla-wayland.log',
  settings: {onboarded: true, model: 'small', hotkey: 'fn_space', play_sounds: false},
  prepare: modelInstaller(makeTestModels, shared),
});
let browser;
try {
  browser = await connectToPages(desktop);
  const pages = await pagesByLabel(browser);

  await check('runs as a native Wayland client and says so once', async () => {
    await waitFor(() => /wayland session \(WAYLAND_DISPLAY is /.test(vorlaLog()), 'the session line');
    assert.equal(vorlaLog().match(/ session \(/g).length, 1);
    assert.equal(await pages.main.evaluate(() => navigator.userAgent.includes('Linux')), true);
  });

  await check('binds its shortcut through the portal and shows the keys the desktop assigned', async () => {
    const bound = await waitFor(async () => (await desktop.portal.boundShortcuts())[0], 'a bound shortcut');
    assert.equal(bound.id, 'dictate');
    assert.equal(bound.preferred_trigger, 'CTRL+ALT+space');
    const platform = await waitFor(async () => {
      const reply = await invoke(pages.main, 'get_platform');
      return reply.value?.hotkey_trigger && reply.value;
    }, 'the assigned trigger in the platform info');
    assert.equal(platform.hotkey_trigger, bound.trigger_description);
    assert.match(platform.hotkey_hint, /Vorla foreslår Ctrl\+Alt\+mellomrom/);
  });

  await check('setup loads the speech model', async () => {
    await waitFor(async () => (await statusKind(pages.main)) === 'idle', 'the status to become idle', 60000);
  });

  const textWindow = await desktop.openTextWindow();
  await desktop.setClipboard(EARLIER);

  await check('the portal\'s Activated and Deactivated dictate into the focused window', async () => {
    await watchStatuses(pages.main);
    await desktop.portal.activate('dictate');
    await waitFor(async () => (await statusKind(pages.main)) === 'recording', 'recording to start', 10000);
    await desktop.playIntoMicrophone(speech);
    // The overlay is up while recording; the text window keeps the focus all the same.
    await desktop.screenshot('wayland-recording.png');
    const focused = (await desktop.windows()).filter((w) => w.focused);
    assert.deepEqual(focused.map((w) => w.appId.startsWith('vorla-e2e-text')), [true], JSON.stringify(focused));
    await desktop.portal.deactivate('dictate');
    await waitFor(() => textWindow.text().includes(PHRASE), 'the text in the window', 60000);
    assert.equal(textWindow.text(), PHRASE);
    await waitFor(async () => (await statusKind(pages.main)) === 'idle', 'idle again', 10000);
    assert.deepEqual(await seenStatuses(pages.main), ['recording', 'transcribing', 'formatting', 'pasting', 'idle']);
  });

  await check('the clipboard holds the earlier text again afterwards', async () => {
    await waitFor(async () => (await desktop.clipboardText()) === EARLIER, 'the earlier text', 5000);
  });

  await check('another application\'s shortcut signals start nothing', async () => {
    await desktop.portal.emitForOtherSession('dictate');
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await statusKind(pages.main), 'idle');
  });

  await check('vorla press and vorla release dictate too', async () => {
    const before = textWindow.text().length;
    assert.equal((await desktop.runVorlaCommand('press')).code, 0);
    await waitFor(async () => (await statusKind(pages.main)) === 'recording', 'recording to start', 10000);
    await desktop.playIntoMicrophone(speech);
    assert.equal((await desktop.runVorlaCommand('release')).code, 0);
    await waitFor(() => textWindow.text().length > before, 'the second text', 60000);
    assert.equal(textWindow.text().slice(before), PHRASE);
    await waitFor(async () => (await statusKind(pages.main)) === 'idle', 'idle again', 10000);
  });

  await check('vorla toggle twice dictates', async () => {
    const before = textWindow.text().length;
    assert.equal((await desktop.runVorlaCommand('toggle')).code, 0);
    await waitFor(async () => (await statusKind(pages.main)) === 'recording', 'recording to start', 10000);
    await desktop.playIntoMicrophone(speech);
    assert.equal((await desktop.runVorlaCommand('toggle')).code, 0);
    await waitFor(() => textWindow.text().length > before, 'the third text', 60000);
    assert.equal(textWindow.text().slice(before), PHRASE);
    await waitFor(async () => (await statusKind(pages.main)) === 'idle', 'idle again', 10000);
  });

  await check('a new hotkey setting rebinds the shortcut with its own proposal', async () => {
    const settings = (await invoke(pages.main, 'get_settings')).value;
    assert.equal((await invoke(pages.main, 'save_settings', {settings: {...settings, hotkey: 'right_option'}})).ok, true);
    await waitFor(
        async () => (await desktop.portal.boundShortcuts())[0]?.preferred_trigger === 'ALT+SHIFT+space',
        'the rebound shortcut');
    assert.equal((await desktop.portal.sessions()).filter((s) => s.portal === 'GlobalShortcuts').length, 1,
                 'one session for the life of the program');
  });

  await check('the tray registers with the StatusNotifierWatcher', async () => {
    await waitFor(async () => (await desktop.trayRegistrations()).length > 0, 'a tray registration');
  });

  await check('a second vorla shows the running one\'s window and ends', async () => {
    const second = await desktop.runVorlaCommand();
    assert.equal(second.code, 0, second.stderr);
    await waitFor(() => pages.main.evaluate(() => document.visibilityState === 'visible'), 'the main window');
    assert.equal(desktop.vorla.exitCode, null, 'the first one still runs');
  });

  await desktop.screenshot('wayland-sway.png');
  reportChecks();
} finally {
  await browser?.close().catch(() => {});
  desktop.stop();
}
