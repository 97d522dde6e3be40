// End to end: the pages of the main window in the real vorla. A new user goes through the
// introduction by clicks; the settings page saves what is switched and dims what cannot be;
// every page and every step of the introduction is pictured in both appearances and checked
// for accessibility.
// usage: node pages.mjs <path to vorla> <artefacts folder>
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';

import {
  check,
  clickElement,
  Desktop,
  focusedMainWindow,
  leaveIntroduction,
  pictureInBothAppearances,
  programAndArtefacts,
  reportChecks,
  savedSettings,
  waitFor,
} from './harness.mjs';

const {vorla, artefacts} = programAndArtefacts('pages.mjs');

const PAGES = [
  ['Oversikt', 'overview'],
  ['Innstillinger', 'settings'],
  ['Ordliste', 'vocabulary'],
  ['Historikk', 'history'],
  ['Tillatelser', 'permissions'],
];

const title = (page) => page.evaluate(() => document.querySelector('h1')?.textContent);
const switchState = (page, name) => page.evaluate((name) => {
  const control = document.querySelector(`[role="switch"][aria-label="${name}"]`);
  return {on: control.getAttribute('aria-checked'), rowOpacity: getComputedStyle(control.closest('.row')).opacity};
}, name);

const desktop = await Desktop.start({vorla, artefacts, logName: 'vorla-pages.log'});
let browser;
try {
  const opened = await focusedMainWindow(desktop);
  browser = opened.browser;
  const {mainWindow, main} = opened;

  await check('a new user goes through the introduction by clicks', async () => {
    await waitFor(async () => (await title(main)) === 'Velkommen til Vorla', 'the first step');
    assert.deepEqual(await pictureInBothAppearances(desktop, main, mainWindow.id, 'introduction-1'), []);
    // The drop-down, with the keyboard as a user would: before right Ctrl, Linux's first
    // choice, comes the right Super key.
    await clickElement(main, 'label', 'Hold inne');
    await main.keyboard.press('ArrowUp');
    await waitFor(async () => (await savedSettings(desktop)).hotkey === 'right_command', 'the hotkey to be saved');
    await waitFor(
        async () => (await main.evaluate(() => document.querySelector('select').value)) === 'right_command',
        'the drop-down to show it');

    await clickElement(main, 'button', 'Neste');
    await waitFor(async () => (await title(main)) === 'Tillatelser', 'the second step');
    assert.deepEqual(await pictureInBothAppearances(desktop, main, mainWindow.id, 'introduction-2'), []);
    await clickElement(main, 'button', 'Neste');
    await waitFor(async () => (await title(main)) === 'Prøv en diktering', 'the third step');
    assert.equal(await main.evaluate(() => document.querySelector('.try-box').textContent),
                 'Hold Høyre Super (Windows-tasten) og si noe.');
    assert.deepEqual(await pictureInBothAppearances(desktop, main, mainWindow.id, 'introduction-3'), []);

    const settings = await leaveIntroduction(desktop, main, 'Ferdig');
    assert.deepEqual([settings.onboarded, settings.hotkey], [true, 'right_command']);
  });

  await check('switching pasting off saves it and dims the restore row, which then ignores clicks', async () => {
    await clickElement(main, 'nav button', 'Innstillinger');
    assert.deepEqual(await switchState(main, 'Legg tilbake det som lå på utklippstavlen'), {on: 'true', rowOpacity: '1'});
    await clickElement(main, '[role="switch"][aria-label="Lim inn der markøren står"]');
    await waitFor(async () => (await savedSettings(desktop)).paste_enabled === false, 'pasting off to be saved');
    assert.deepEqual(await switchState(main, 'Legg tilbake det som lå på utklippstavlen'), {on: 'true', rowOpacity: '0.45'});

    await clickElement(main, '[role="switch"][aria-label="Legg tilbake det som lå på utklippstavlen"]');
    await clickElement(main, '[role="switch"][aria-label="Lyd ved start og stopp"]');
    await waitFor(async () => (await savedSettings(desktop)).play_sounds === false, 'the next switch to be saved');
    assert.equal((await savedSettings(desktop)).restore_clipboard, true, 'the dimmed switch changed nothing');
  });

  await check('the update card shows why a check fails when no update host is configured', async () => {
    const updateHint = () => main.evaluate(() => {
      const card = [...document.querySelectorAll('.card-group')].find((c) => c.textContent.startsWith('Oppdatering'));
      return card.querySelector('.row-hint').textContent;
    });
    const misconfigured = 'Oppdateringstjenesten er feil konfigurert. Dette skyldes ikke nettverket ditt.';
    const checks = () => readFileSync(join(artefacts, 'vorla-pages.log'), 'utf8')
                             .split('command check_update refused').length - 1;
    // The card checks as the page opens, and again on the button.
    await waitFor(async () => (await updateHint()) === misconfigured, 'the failure of the first check');
    const before = checks();
    await clickElement(main, 'button', 'Se etter oppdatering');
    await waitFor(() => checks() === before + 1, 'the second check');
    assert.equal(await updateHint(), misconfigured);
  });

  for (const [name, file] of PAGES) {
    await check(`the ${name} page, pictured and checked in both appearances`, async () => {
      await clickElement(main, 'nav button', name);
      await waitFor(async () => (await title(main)) === name, `the ${name} page`);
      await main.evaluate(() => document.querySelector('.page').scrollTo(0, 0));
      assert.deepEqual(await pictureInBothAppearances(desktop, main, mainWindow.id, `page-${file}`), []);
      // A long page is pictured at its end too.
      if (await main.evaluate(() => document.querySelector('.page').scrollHeight > innerHeight)) {
        await main.evaluate(() => document.querySelector('.page').scrollTo(0, 1e6));
        assert.deepEqual(await pictureInBothAppearances(desktop, main, mainWindow.id, `page-${file}-end`), []);
      }
    });
  }
} finally {
  await browser?.close().catch(() => {});
  desktop.stop();
}
reportChecks();
