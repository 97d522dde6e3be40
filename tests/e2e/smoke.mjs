// End-to-end smoke test: the real vorla under Xvfb and icewm, driven through its own web
// views over the DevTools protocol and through its tray with xdotool.
// usage: node smoke.mjs <path to vorla> <artefacts folder>
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {
  check,
  connectToPages,
  Desktop,
  invoke,
  pagesByLabel,
  programAndArtefacts,
  reportChecks,
  waitFor,
  withoutDurations,
} from './harness.mjs';

const {vorla, artefacts} = programAndArtefacts('smoke.mjs');

const desktop = await Desktop.start({vorla, artefacts});
let browser;
try {
  await check('the main window opens on first start', async () => {
    await waitFor(() => desktop.mainWindow(), 'the main window', 30000);
    assert.ok(existsSync(desktop.dataDir), 'the data folder is created');
    // Only the measurement of the machine's speed is kept, once made.
    assert.deepEqual(
        readdirSync(desktop.dataDir).filter((f) => f.endsWith('.json') && f !== 'speed.json'), [],
        'no data file is written at start');
  });

  browser = await connectToPages(desktop);
  const pages = await pagesByLabel(browser);

  await check('get_platform and get_settings are answered through the bridge', async () => {
    const platform = await invoke(pages.main, 'get_platform');
    assert.ok(platform.ok, JSON.stringify(platform));
    assert.equal(platform.value.os, 'Linux');
    assert.deepEqual(
        platform.value.hotkeys.map((h) => h.id), ['fn_space', 'fn', 'right_option', 'right_command', 'right_control']);
    // The page may ask before start-up has made the state; the answer then comes a little later.
    const settings = await waitFor(async () => {
      const reply = await invoke(pages.overlay, 'get_settings');
      return reply.ok && reply.value;
    }, 'get_settings to be answered', 15000);
    assert.equal(settings.onboarded, false);
    // A first start's model depends on the machine's speed.
    assert.ok(['large', 'medium', 'small'].includes(settings.model), settings.model);
  });

  await check('status events reach both pages', async () => {
    // The first setup run fails: the model host is a closed port.
    const failed = await waitFor(async () => {
      const reply = await invoke(pages.main, 'get_status');
      return reply.ok && reply.value.status.kind === 'error' && reply.value.status;
    }, 'the first setup run to end in an error', 60000);
    for (const page of [pages.main, pages.overlay]) {
      await page.evaluate(() => {
        window.statusEvents = [];
        window.vorla.listen('status', (status) => window.statusEvents.push(status));
      });
    }
    assert.deepEqual(await invoke(pages.main, 'retry_setup'), {ok: true, value: null});
    for (const page of [pages.main, pages.overlay]) {
      const events = await waitFor(async () => {
        const seen = await page.evaluate(() => window.statusEvents);
        return seen.at(-1)?.kind === 'error' && seen;
      }, 'the retried run\'s status events', 60000);
      assert.equal(events[0].kind, 'loading', JSON.stringify(events));
      assert.deepEqual(
          {...events.at(-1), message: withoutDurations(events.at(-1).message)},
          {...failed, message: withoutDurations(failed.message)});
    }
    assert.equal(
        withoutDurations(
            await pages.overlay.evaluate(() => document.querySelector('.pill').getAttribute('aria-label'))),
        withoutDurations(failed.message));
    assert.equal(await desktop.overlayWindow(), undefined, 'no overlay outside a dictation');
  });

  await check('the screen is captured with the main window open', async () => {
    // Plain evaluation: Playwright's locators need a newer Chromium than Qt's engine has.
    await waitFor(
        () => pages.main.evaluate(() => document.querySelector('.onboarding') !== null),
        'the main page to show the introduction');
    const file = await desktop.screenshot('main-window.png');
    assert.ok(existsSync(file));
  });

  await check('closing the main window hides it and the program goes on', async () => {
    const main = await desktop.mainWindow();
    await desktop.x('xdotool', 'windowactivate', '--sync', main.id);
    await desktop.x('xdotool', 'key', '--clearmodifiers', 'alt+F4');
    await waitFor(async () => !(await desktop.mainWindow()), 'the main window to hide', 10000);
    assert.equal(desktop.vorla.exitCode, null, 'vorla still runs');
  });

  await check('the tray\'s settings item shows the main window again, focused', async () => {
    await desktop.chooseTrayItemFromBottom(2);
    const main = await waitFor(() => desktop.mainWindow(), 'the main window to come back', 10000);
    await waitFor(
        async () => (await desktop.x('xdotool', 'getactivewindow')).trim() === main.id,
        'the main window to have the focus', 10000);
  });

  await check('the tray\'s quit item ends the program with exit code 0', async () => {
    await browser.close().catch(() => {});
    browser = undefined;
    await desktop.chooseTrayItemFromBottom(1);
    const exit = await Promise.race([
      desktop.exited,
      new Promise((_, reject) => setTimeout(() => reject(new Error('vorla did not end')), 20000)),
    ]);
    assert.deepEqual(exit, {code: 0, signal: null});
  });
} finally {
  await browser?.close().catch(() => {});
  desktop.stop();
}

await check('with onboarded true only the tray icon appears', async () => {
  const onboarded = await Desktop.start(
      {vorla, artefacts, settings: {onboarded: true}, logName: 'vorla-onboarded.log'});
  let browser;
  try {
    await waitFor(() => onboarded.trayIcon(), 'the tray icon');
    browser = await connectToPages(onboarded);
    // Once both pages talk to the bridge, start-up is long over: a main window it was going
    // to show would be on screen by now.
    await pagesByLabel(browser);
    assert.equal(await onboarded.mainWindow(), undefined);
  } finally {
    await browser?.close().catch(() => {});
    onboarded.stop();
  }
});

await check('a data folder that cannot be created ends the start with the build error', async () => {
  const root = mkdtempSync(join(tmpdir(), 'vorla-e2e-'));
  try {
    writeFileSync(join(root, 'file'), 'not a folder');
    const result = spawnSync(vorla, [], {
      env: {
        ...process.env,
        QT_QPA_PLATFORM: 'offscreen',
        VORLA_DATA_DIR: join(root, 'file', 'data')
      },
      encoding: 'utf8',
      timeout: 30000,
    });
    assert.equal(result.status, 1, result.stderr);
    assert.match(
        result.stderr,
        /error while building Vorla: could not create the application data folder .*: Not a directory/);
  } finally {
    rmSync(root, {recursive: true, force: true});
  }
});
reportChecks();
