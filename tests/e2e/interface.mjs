// End to end: the web interface in the real vorla's windows. The main window's startup
// view, introduction and shell with its live header and page switching; layout, colours
// and motion as Qt's web engine draws them; screenshots in the dark and the light
// appearance; and an accessibility check of both pages.
// usage: node interface.mjs <path to vorla> <artefacts folder>
import assert from 'node:assert/strict';

import {
  accessibilityViolations,
  check,
  clickElement,
  connectToPages,
  Desktop,
  invoke,
  pagesByLabel,
  pictureInBothAppearances,
  programAndArtefacts,
  reportChecks,
  savedSettings,
  sendEvent,
  waitFor,
  withoutDurations,
} from './harness.mjs';

const {vorla, artefacts} = programAndArtefacts('interface.mjs');

const textOf = (page, selector) =>
    page.evaluate((selector) => document.querySelector(selector)?.textContent, selector);
const headerText = (page) => textOf(page, '.header [role="status"]');
const headerTitle = (page) => textOf(page, '.header h1');
const currentPage = (page) => textOf(page, 'nav [aria-current="page"]');
const retryShown = (page) => page.evaluate(
    () => [...document.querySelectorAll('.header button')].some((b) => b.textContent === 'Prøv igjen'));

const desktop = await Desktop.start({vorla, artefacts, logName: 'vorla-interface.log'});
let browser;
try {
  const mainWindow = await waitFor(() => desktop.mainWindow(), 'the main window', 30000);
  browser = await connectToPages(desktop);
  const pages = await pagesByLabel(browser);
  const errors = [];
  for (const page of Object.values(pages)) {
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    page.on('pageerror', (error) => errors.push(error.message));
  }

  await check('the startup view gives way to the introduction, and skipping it to the shell', async () => {
    // Each view the page shows, in order, from the document's start.
    await pages.main.addInitScript(() => {
      window.views = [];
      new MutationObserver(() => {
        const view = document.getElementById('root')?.firstElementChild?.className;
        if (view && window.views.at(-1) !== view)
          window.views.push(view);
      }).observe(document, {subtree: true, childList: true});
    });
    await pages.main.reload();
    await waitFor(() => pages.main.evaluate(() => window.views.includes('onboarding')), 'the introduction');
    assert.deepEqual(await pages.main.evaluate(() => window.views), ['startup', 'onboarding']);
    await clickElement(pages.main, 'button', 'Hopp over');
    await waitFor(() => pages.main.evaluate(() => window.views.at(-1) === 'shell'), 'the shell');
    assert.equal((await savedSettings(desktop)).onboarded, true);
    assert.equal(await headerTitle(pages.main), 'Oversikt');
    assert.equal(await currentPage(pages.main), 'Oversikt');
  });

  await check('the header follows the status, with a retry button while it is an error', async () => {
    // The first setup run fails: the model host is a closed port.
    const failed = await waitFor(async () => {
      const text = await headerText(pages.main);
      return text?.startsWith('Kunne ikke laste ned') && text;
    }, 'the setup error in the header', 60000);
    assert.equal(
        await pages.main.evaluate(() => document.querySelector('.status-dot').dataset.kind), 'error');
    assert.ok(await retryShown(pages.main));
    await pages.main.evaluate(() => {
      window.headerTexts = [];
      const text = document.querySelector('.header [role="status"]');
      new MutationObserver(() => window.headerTexts.push(text.textContent))
          .observe(document.querySelector('.header'), {subtree: true, childList: true, characterData: true});
    });
    await clickElement(pages.main, '.header button', 'Prøv igjen');
    const texts = await waitFor(async () => {
      const seen = await pages.main.evaluate(() => window.headerTexts);
      return seen.length > 1 && withoutDurations(seen.at(-1)) === withoutDurations(failed) && seen;
    }, 'the retried run to fail again', 60000);
    assert.ok(texts.includes('Laster talemodell'), JSON.stringify(texts));
  });

  await check('a hotkey error takes the place of the status text within one poll', async () => {
    const hotkeyError = 'Klarte ikke å installere tastaturlytteren: ingen tastatur';
    // The core's answers, with a hotkey error added: this desktop cannot make the listener fail.
    await pages.main.evaluate((hotkeyError) => {
      const bridge = window.vorla;
      window.realInvoke = bridge.invoke;
      bridge.invoke = (name, args) => window.realInvoke.call(bridge, name, args).then(
          (reply) => (name === 'get_status' ? {...reply, hotkey_error: hotkeyError} : reply));
    }, hotkeyError);
    await waitFor(async () => (await headerText(pages.main)) === hotkeyError, 'the hotkey error', 5000);
    assert.ok(await retryShown(pages.main), 'the status is still an error');
    await pages.main.evaluate(() => {
      window.vorla.invoke = window.realInvoke;
    });
    await waitFor(
        async () => (await headerText(pages.main)).startsWith('Kunne ikke'), 'the status text again',
        5000);
  });

  await check('pages switch by click, by the tray and by navigate events', async () => {
    await clickElement(pages.main, 'nav button', 'Ordliste');
    await waitFor(async () => (await headerTitle(pages.main)) === 'Ordliste', 'the vocabulary page');
    assert.equal(await currentPage(pages.main), 'Ordliste');
    await desktop.chooseTrayItemFromBottom(3);  // the update item shows the settings page
    await waitFor(
        async () => (await currentPage(pages.main)) === 'Innstillinger', 'the settings page', 10000);
    await sendEvent(pages.main, 'navigate', 'history');
    await waitFor(async () => (await currentPage(pages.main)) === 'Historikk', 'the history page', 5000);
    await sendEvent(pages.main, 'navigate', 'settings');
    assert.equal(await currentPage(pages.main), 'Historikk');
    assert.equal(await headerTitle(pages.main), 'Historikk');
    await clickElement(pages.main, 'nav button', 'Oversikt');
  });

  await check("the settings show each model's wait measured on this machine, and the first start's model fits it", async () => {
    const estimates = await waitFor(async () => {
      const reply = await invoke(pages.main, 'get_speed_estimates');
      return reply.ok && reply.value;
    }, 'the machine to be measured', 30000);
    const settings = (await invoke(pages.main, 'get_settings')).value;
    const waitOf = (estimate) => (settings.use_gpu && estimate.graphics_ms !== null
                                      ? estimate.graphics_ms : estimate.processor_ms);
    // The largest model whose wait is at most 4 s on the faster device, else the small one.
    const fastest = (estimate) => Math.min(estimate.processor_ms, estimate.graphics_ms ?? Infinity);
    const fitting = estimates.models.find((estimate) => fastest(estimate) <= 4000) ?? estimates.models.at(-1);
    assert.equal(settings.model, fitting.id);

    await clickElement(pages.main, 'nav button', 'Innstillinger');
    await waitFor(async () => (await headerTitle(pages.main)) === 'Innstillinger', 'the settings page');
    const modelRow = await pages.main.evaluate(() => {
      const row = [...document.querySelectorAll('.row')]
                      .find((candidate) => candidate.querySelector('label')?.textContent === 'Modell');
      const select = row.querySelector('select');
      return {
        value: select.value,
        options: [...select.options].map((option) => [option.value, option.textContent]),
        hint: row.querySelector('.row-hint')?.textContent ?? null,
      };
    });
    assert.equal(modelRow.value, settings.model);
    const waitText = (ms) => (ms < 1000 ? 'under 1 s' : `omtrent ${Math.round(ms / 1000)} s`) + ' for 10 s tale';
    for (const [id, text] of modelRow.options) {
      const estimate = estimates.models.find((model) => model.id === id);
      assert.ok(text.endsWith(` – ${waitText(waitOf(estimate))}`), text);
    }
    // Under the drop-down, which may cut its text off, the chosen model's wait.
    const chosenWait = waitText(waitOf(fitting));
    assert.equal(modelRow.hint, waitOf(fitting) > 10000
        ? `Treg på denne maskinen: ${chosenWait}. En mindre modell gir raskere tekst.`
        : `${chosenWait.charAt(0).toUpperCase()}${chosenWait.slice(1)} på denne maskinen.`);
    await desktop.x('xdotool', 'windowactivate', '--sync', mainWindow.id);
    assert.deepEqual(await pictureInBothAppearances(desktop, pages.main, mainWindow.id, 'settings-speed'), []);
    await clickElement(pages.main, 'nav button', 'Oversikt');
  });

  const engine = await pages.main.evaluate(() => /Chrome\/[\d.]+/.exec(navigator.userAgent)?.[0]);
  await check(`Qt's web engine (${engine}) lays the shell out and colours it as designed`, async () => {
    const layout = await pages.main.evaluate(() => {
      const rect = (selector) => document.querySelector(selector).getBoundingClientRect();
      const items = [...document.querySelectorAll('nav li')].map((li) => li.getBoundingClientRect());
      const style = getComputedStyle(document.documentElement);
      const footer = document.querySelector('.sidebar-footer');
      return {
        sidebarWidth: rect('nav').width,
        firstGap: Math.round(items[1].top - items[0].bottom),
        laterGap: Math.round(items[2].top - items[1].bottom),
        fontSize: style.fontSize,
        lineHeight: style.lineHeight,
        currentWeight: getComputedStyle(document.querySelector('nav [aria-current="page"]')).fontWeight,
        otherWeight: getComputedStyle(document.querySelectorAll('nav button')[1]).fontWeight,
        tile: getComputedStyle(document.querySelector('nav .tile')).backgroundColor,
        errorDot: getComputedStyle(document.querySelector('.status-dot')).backgroundColor,
        pillRight: Math.round(rect('.status-pill').right),
        headerRight: Math.round(rect('.header').right),
        footer: footer.textContent,
        footerTitle: footer.title,
      };
    });
    assert.deepEqual(layout, {
      sidebarWidth: 188,
      firstGap: 12,
      laterGap: 2,
      fontSize: '13px',
      lineHeight: '18.85px',  // 13 px × 1.45
      currentWeight: '600',
      otherWeight: '400',
      tile: 'rgb(240, 120, 47)',
      errorDot: 'rgb(224, 104, 91)',
      pillRight: layout.headerRight - 20,
      headerRight: layout.headerRight,
      footer: 'Vorla 0.3.2',
      footerTitle: 'Linux · Vulkan',
    });
  });

  await check('dark and light follow the system, and are seen as a user sees them', async () => {
    await desktop.x('xdotool', 'windowactivate', '--sync', mainWindow.id);
    assert.deepEqual(await pictureInBothAppearances(desktop, pages.main, mainWindow.id, 'main-window'), []);
  });

  await check('no transitions or animations run when the system asks for reduced motion', async () => {
    const duration = () => pages.main.evaluate(
        () => getComputedStyle(document.querySelector('nav button')).transitionDuration);
    assert.equal(await duration(), '0.18s');
    await pages.main.emulateMedia({reducedMotion: 'reduce'});
    assert.equal(await duration(), '0s');
    await pages.main.emulateMedia({reducedMotion: null});
  });

  await check('the overlay page is transparent around its pill and accessible', async () => {
    const overlay = await pages.overlay.evaluate(() => ({
      background: getComputedStyle(document.documentElement).backgroundColor,
      pills: document.querySelectorAll('[role="status"]').length,
      sidebar: document.querySelector('nav') !== null,
    }));
    assert.deepEqual(overlay, {background: 'rgba(0, 0, 0, 0)', pills: 1, sidebar: false});
    assert.deepEqual(await accessibilityViolations(pages.overlay), []);
  });

  await check('neither page reported an error', async () => {
    assert.deepEqual(errors, []);
  });
} finally {
  await browser?.close().catch(() => {});
  desktop.stop();
}
reportChecks();
