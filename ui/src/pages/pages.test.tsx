import {act} from 'preact/test-utils';
import {afterEach, beforeEach, describe, expect, it, vi} from 'vitest';

import {render, type ComponentChild} from 'preact';

import {CommandError} from '../bridge';
import {Onboarding} from '../shell/onboarding';
import {StatusPill} from '../shell/status_pill';
import {FakeBridge, PLATFORM, SETTINGS, SPEED_ESTIMATES, STATS} from '../testing/fake_bridge';
import {buttonNamed, click, mount, settle, texts} from '../testing/render';
import type {HistoryEntry, Settings, SpeedEstimates, Status} from '../types';
import {NOTICE_MS} from './failure_notice';
import {HistoryPage} from './history_page';
import {OverviewPage} from './overview_page';
import type {PageProps} from './page_props';
import {PermissionsPage} from './permissions_page';
import {SettingsPage} from './settings_page';
import {UpdateCard} from './update_card';
import {VocabularyPage} from './vocabulary_page';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-12-15T10:00:00Z'));
});
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

const ENTRY: HistoryEntry = {
  id: '1', date: '2026-12-15T08:41:00Z', raw: 'eh hei på deg', formatted: 'Hei på deg.', app_name: null,
  audio_seconds: 12.04, transcribe_ms: 1234, format_ms: 5,
};

// The page's props over a fake core, with saves applied the way the shell applies them.
function pageProps(changes: Partial<PageProps> = {}) {
  const bridge = new FakeBridge()
      .answer('set_paused', () => null)
      .answer('test_paste', () => null)
      .answer('clear_history', () => null)
      .answer('update_state', () => ({current: '0.3.2', available: null}))
      .answer('check_update', () => ({current: '0.3.2', available: null}));
  const saved: Partial<Settings>[] = [];
  const props: PageProps = {
    bridge,
    platform: PLATFORM,
    settings: SETTINGS,
    save: (change) => {
      saved.push(change);
      return Promise.resolve();
    },
    status: {kind: 'idle'},
    accessibility: null,
    history: [],
    stats: STATS,
    speedEstimates: null,
    reloadHistory: vi.fn(),
    ...changes,
  };
  return {props, bridge, saved};
}

const switchNamed = (root: ParentNode, name: string) =>
  root.querySelector<HTMLButtonElement>(`[role="switch"][aria-label="${name}"]`);

const rowLabelled = (root: ParentNode, label: string) =>
  [...root.querySelectorAll('.row')].find((row) => row.querySelector('label, .row-label')?.textContent === label);

describe('the overview', () => {
  it.each([
    [{kind: 'idle'} as Status, false, true, 'Hold Fn + mellomrom og snakk.'],
    [{kind: 'paused'} as Status, true, true, 'Hurtigtasten gjør ingenting til du fortsetter.'],
    [{kind: 'recording'} as Status, false, false, 'Hold Fn + mellomrom og snakk.'],
    [{kind: 'downloading', progress: 0.5, file: 'x.bin'} as Status, false, false, 'Hold Fn + mellomrom og snakk.'],
  ])('while %j the pause switch is on: %s, usable: %s; the hint reads %j', (status, on, usable, hint) => {
    const {props, bridge} = pageProps({status});
    const {root} = mount(<OverviewPage {...props} />);
    const pause = switchNamed(root, 'Pause lytting')!;
    expect(pause.getAttribute('aria-checked')).toBe(String(on));
    expect(pause.disabled).toBe(!usable);
    expect(root.querySelector('.status-card .row-hint')?.textContent).toBe(hint);
    click(pause);
    expect(bridge.callsOf('set_paused')).toEqual(usable ? [{paused: !on}] : []);
  });

  it('draws the fortnight and names it for assistive technology', () => {
    const {props} = pageProps({stats: {...STATS, days: {'2026-12-15': {words: 14}, '2026-12-14': {words: 7}}}});
    const {root} = mount(<OverviewPage {...props} />);
    const chart = root.querySelector('[role="img"]')!;
    expect(chart.getAttribute('aria-label')).toBe('Ord per dag de siste to ukene');
    expect(texts(root, '.chart-head span')).toEqual(['Siste 14 dager', '21 ord']);
    const bars = [...chart.querySelectorAll<HTMLElement>('.chart-bar')];
    expect(bars.map((bar) => bar.style.height).slice(-3)).toEqual(['3px', '28px', '56px']);
    expect(bars.map((bar) => bar.className).slice(-3)).toEqual(['chart-bar zero', 'chart-bar', 'chart-bar today']);
    expect(chart.querySelector('.chart-day:last-child')?.getAttribute('title')).toBe('2026-12-15: 14 ord');
  });
});

describe('the settings page', () => {
  it('lays out its cards in order', () => {
    const {props} = pageProps();
    const {root} = mount(<SettingsPage {...props} />);
    expect(texts(root, '.card-title')).toEqual(['Hurtigtast', 'Tale', 'Tekst', 'Oppdatering']);
    expect(texts(root, '.row-label, label')).toEqual([
      'Hold inne', 'Du snakker', 'Modell', 'Bruk skjermkortet (Vulkan)', 'Rydding', 'Lim inn der markøren står',
      'Legg tilbake det som lå på utklippstavlen', 'Lyd ved start og stopp', 'Test innliming', 'Vorla 0.3.2',
    ]);
  });

  it('says so under the graphics card switch when no card is usable, and keeps the switch', () => {
    const cases = [
      {gpu_backend: 'Vulkan', gpu_device: 'AMD Radeon 780M', label: 'Bruk skjermkortet (Vulkan)',
       hint: 'Large trenger et skjermkort for å være rask.'},
      {gpu_backend: 'Vulkan', gpu_device: null, label: 'Bruk skjermkortet (Vulkan)',
       hint: 'Fant ikke noe skjermkort å bruke. Talen gjenkjennes på prosessoren.'},
      {gpu_backend: '', gpu_device: null, label: 'Bruk skjermkortet',
       hint: 'Fant ikke noe skjermkort å bruke. Talen gjenkjennes på prosessoren.'},
    ];
    for (const {gpu_backend, gpu_device, label, hint} of cases) {
      const {props, saved} = pageProps({platform: {...PLATFORM, gpu_backend, gpu_device}});
      const {root} = mount(<SettingsPage {...props} />);
      const row = [...root.querySelectorAll('.row')].find((r) => r.querySelector('label')?.textContent === label);
      expect(row?.querySelector('.row-hint')?.textContent, label).toBe(hint);
      click(switchNamed(root, label));
      expect(saved).toEqual([{use_gpu: false}]);
    }
  });

  it('shows the keys the desktop assigned, there and on every key cap', () => {
    const {props} = pageProps({platform: {...PLATFORM, hotkey_trigger: 'Ctrl+Alt+Space'}});
    const {root} = mount(<SettingsPage {...props} />);
    expect(texts(root, '.row-label, label').slice(0, 2)).toEqual(['Hold inne', 'Skrivebordet bruker']);
    expect(root.querySelector('.row .keycap')?.textContent).toBe('Ctrl+Alt+Space');
    const overview = mount(<OverviewPage {...props} />);
    expect(overview.root.querySelector('.status-card .row-hint')?.textContent).toBe('Hold Ctrl+Alt+Space og snakk.');
  });

  it('saves one field per control', () => {
    const {props, saved, bridge} = pageProps();
    const {root} = mount(<SettingsPage {...props} />);
    const language = root.querySelectorAll('select')[1]!;
    act(() => {
      language.value = 'no';
      language.dispatchEvent(new Event('change'));
    });
    click(switchNamed(root, 'Lyd ved start og stopp'));
    click(switchNamed(root, 'Bruk skjermkortet (Vulkan)'));
    click(buttonNamed(root, 'Lim inn om 3 sekunder'));
    expect(saved).toEqual([{language: 'no'}, {play_sounds: false}, {use_gpu: false}]);
    expect(bridge.callsOf('test_paste')).toHaveLength(1);
  });

  it('dims the restore switch while pasting is off, and a click on it changes nothing', () => {
    const {props, saved} = pageProps({settings: {...SETTINGS, paste_enabled: false, restore_clipboard: true}});
    const {root} = mount(<SettingsPage {...props} />);
    const restore = switchNamed(root, 'Legg tilbake det som lå på utklippstavlen')!;
    expect(restore.closest('.row')?.classList.contains('disabled')).toBe(true);
    expect(restore.getAttribute('aria-checked')).toBe('true');
    click(restore);
    expect(saved).toEqual([]);
  });
});

describe('the speed estimates in the settings', () => {
  const GPU_LABEL = 'Bruk skjermkortet (Vulkan)';
  const modelRow = (root: ParentNode) => rowLabelled(root, 'Modell')!;
  const settingsPage = (speedEstimates: SpeedEstimates | null, changes: Partial<Settings> = {},
                        platform = PLATFORM) =>
    mount(<SettingsPage {...pageProps({speedEstimates, platform, settings: {...SETTINGS, ...changes}}).props} />)
        .root;
  const withoutCard: SpeedEstimates = {
    graphics_slower: false,
    models: SPEED_ESTIMATES.models.map((model) => ({...model, graphics_ms: null})),
  };

  it.each<[string, SpeedEstimates | null, boolean, string[]]>([
    ['nothing measured yet', null, true,
     ['Large (1,1 GB, best)', 'Medium (530 MB)', 'Small (175 MB, rask)']],
    ['on the graphics card', SPEED_ESTIMATES, true,
     ['Large (1,1 GB, best) – omtrent 3 s for 10 s tale', 'Medium (530 MB) – omtrent 1 s for 10 s tale',
      'Small (175 MB, rask) – under 1 s for 10 s tale']],
    ['on the processor, the card not allowed', SPEED_ESTIMATES, false,
     ['Large (1,1 GB, best) – omtrent 52 s for 10 s tale', 'Medium (530 MB) – omtrent 21 s for 10 s tale',
      'Small (175 MB, rask) – omtrent 5 s for 10 s tale']],
    ['on the processor, there being no card', withoutCard, true,
     ['Large (1,1 GB, best) – omtrent 52 s for 10 s tale', 'Medium (530 MB) – omtrent 21 s for 10 s tale',
      'Small (175 MB, rask) – omtrent 5 s for 10 s tale']],
    ['Medium not measured', {...SPEED_ESTIMATES, models: SPEED_ESTIMATES.models.filter((m) => m.id !== 'medium')},
     false, ['Large (1,1 GB, best) – omtrent 52 s for 10 s tale', 'Medium (530 MB)',
             'Small (175 MB, rask) – omtrent 5 s for 10 s tale']],
  ])('labels each model with its wait: %s', (_, speedEstimates, use_gpu, labels) => {
    const root = settingsPage(speedEstimates, {use_gpu});
    const select = modelRow(root).querySelector('select')!;
    expect(texts(select, 'option')).toEqual(labels);
    expect([...select.options].map((option) => option.value)).toEqual(['large', 'medium', 'small']);
    expect(select.value).toBe('large');
  });

  const large = (processor_ms: number, graphics_ms: number | null): SpeedEstimates =>
    ({graphics_slower: false, models: [{id: 'large', processor_ms, graphics_ms}]});
  const slow = (wait: string) => ({warning: `Treg på denne maskinen: ${wait}. En mindre modell gir raskere tekst.`});
  const fine = (wait: string) => ({hint: `${wait} på denne maskinen.`});
  it.each<[string, SpeedEstimates | null, Partial<Settings>, {warning: string} | {hint: string} | null]>([
    ['nothing measured yet', null, {use_gpu: false}, null],
    ['Large on the processor', SPEED_ESTIMATES, {use_gpu: false}, slow('omtrent 52 s for 10 s tale')],
    ['Large on the graphics card', SPEED_ESTIMATES, {use_gpu: true}, fine('Omtrent 3 s for 10 s tale')],
    ['Small on the processor', SPEED_ESTIMATES, {use_gpu: false, model: 'small'}, fine('Omtrent 5 s for 10 s tale')],
    ['Medium on the processor', SPEED_ESTIMATES, {use_gpu: false, model: 'medium'}, slow('omtrent 21 s for 10 s tale')],
    ['10 000 ms on the graphics card', large(900, 10000), {use_gpu: true}, fine('Omtrent 10 s for 10 s tale')],
    ['10 001 ms on the graphics card', large(900, 10001), {use_gpu: true}, slow('omtrent 10 s for 10 s tale')],
    ['10 000 ms on the processor, there being no card', large(10000, null), {use_gpu: true},
     fine('Omtrent 10 s for 10 s tale')],
    ['10 001 ms on the processor, there being no card', large(10001, null), {use_gpu: true},
     slow('omtrent 10 s for 10 s tale')],
    ['under a second', large(900, 400), {use_gpu: true}, fine('Under 1 s for 10 s tale')],
    ['a chosen model not measured', large(60000, 60000), {use_gpu: false, model: 'medium'}, null],
  ])('for %s tells the wait under the model, warning when it is slow', (_, speedEstimates, changes, expected) => {
    const row = modelRow(settingsPage(speedEstimates, changes));
    const text = expected && ('warning' in expected ? expected.warning : expected.hint);
    expect(texts(row, '.row-hint')).toEqual(text === null ? [] : [text]);
    expect(texts(row, '.row-hint .warning')).toEqual(expected && 'warning' in expected ? [expected.warning] : []);
  });

  it.each([
    ['AMD Radeon 780M', false, 'Large trenger et skjermkort for å være rask.'],
    ['AMD Radeon 780M', true, 'Skjermkortet ble målt tregere enn prosessoren på denne maskinen.'],
    [null, true, 'Fant ikke noe skjermkort å bruke. Talen gjenkjennes på prosessoren.'],
  ])('with the card %j measured slower: %s, hint under its switch %j', (gpu_device, graphics_slower, hint) => {
    const root = settingsPage({...SPEED_ESTIMATES, graphics_slower}, {}, {...PLATFORM, gpu_device});
    expect(texts(rowLabelled(root, GPU_LABEL)!, '.row-hint')).toEqual([hint]);
  });
});

describe('the update card', () => {
  it('offers the update it found, and shows the download going', async () => {
    const {bridge} = pageProps();
    bridge.answer('check_update', () => ({current: '0.3.2', available: '0.4.0'}));
    bridge.hold('install_update');
    const {root} = mount(<UpdateCard bridge={bridge} os="Linux" version="0.3.2" />);
    await settle();
    expect(texts(root, '.row-label, .row-hint, button, .card-hint')).toEqual([
      'Vorla 0.3.2',
      'Versjon 0.4.0 er klar.',
      'Oppdater til 0.4.0',
      'Vorla starter på nytt etter oppdateringen. Pakken er signert av Vorla, og signaturen kontrolleres før noe blir installert.',
    ]);

    click(buttonNamed(root, 'Oppdater til 0.4.0'));
    expect(buttonNamed(root, 'Laster ned…')?.disabled).toBe(true);
    const bar = () => root.querySelector<HTMLElement>('[role="progressbar"]')!;
    expect(bar().getAttribute('aria-label')).toBe('Laster ned oppdatering til versjon 0.4.0');
    expect(bar().hasAttribute('aria-valuenow')).toBe(false);
    expect(bar().classList.contains('indeterminate')).toBe(true);
    act(() => bridge.emit('update-progress', 0.424));
    expect(bar().getAttribute('aria-valuenow')).toBe('42');
    expect(bar().querySelector<HTMLElement>('.progress-fill')?.style.width).toBe('42%');
  });

  it('waits with a disabled button while it checks', async () => {
    const {bridge} = pageProps();
    const reply = bridge.hold('check_update');
    const {root} = mount(<UpdateCard bridge={bridge} os="Linux" version="0.3.2" />);
    await settle();
    expect(texts(root, '.row-hint')).toEqual(['Ser etter oppdatering…']);
    expect(buttonNamed(root, 'Se etter oppdatering')?.disabled).toBe(true);
    reply.resolve({current: '0.3.2', available: null});
    await settle();
    expect(texts(root, '.row-hint')).toEqual(['Du har den nyeste versjonen.']);
    expect(buttonNamed(root, 'Se etter oppdatering')?.disabled).toBe(false);
  });

  it.each([
    ['macOS', 'Vorla starter på nytt etter oppdateringen, og macOS spør om mikrofontilgang på nytt fordi appen ikke er signert med en Apple-utviklerkonto.'],
    ['Windows', 'Windows kan vise en blå advarselsskjerm under installasjonen fordi appen ikke er signert. Velg «Mer informasjon» og deretter «Kjør likevel».'],
  ])('warns on %s before an install', async (os, hint) => {
    const {bridge} = pageProps();
    bridge.answer('check_update', () => ({current: '0.3.2', available: '0.4.0'}));
    const {root} = mount(<UpdateCard bridge={bridge} os={os} version="0.3.2" />);
    await settle();
    expect(texts(root, '.card-hint')).toEqual([hint]);
  });
});

describe('the vocabulary page', () => {
  it('saves once when the field loses the focus after a change, and never while typing', () => {
    const {props, saved} = pageProps({settings: {...SETTINGS, vocabulary: 'Ravo'}});
    const {root} = mount(<VocabularyPage {...props} />);
    const field = root.querySelector('textarea')!;
    expect(field.value).toBe('Ravo');
    expect(field.placeholder).toBe('Ravo\nTjernvik\nWebflow');
    act(() => {
      field.dispatchEvent(new FocusEvent('blur'));
    });
    expect(saved).toEqual([]);
    act(() => {
      field.value = 'Ravo\nTjernvik';
      field.dispatchEvent(new InputEvent('input'));
    });
    expect(saved).toEqual([]);
    act(() => {
      field.dispatchEvent(new FocusEvent('blur'));
    });
    expect(saved).toEqual([{vocabulary: 'Ravo\nTjernvik'}]);
  });

  it.each([
    ['a change', 'Ravo\nOslo', [{vocabulary: 'Ravo\nOslo'}]],
    ['no change', 'Ravo', []],
  ])('saves %s when the page goes away without a blur', (_, typed, expected) => {
    const {props, saved} = pageProps({settings: {...SETTINGS, vocabulary: 'Ravo'}});
    const {root, unmount} = mount(<VocabularyPage {...props} />);
    const field = root.querySelector('textarea')!;
    act(() => {
      field.value = typed;
      field.dispatchEvent(new InputEvent('input'));
    });
    unmount();
    expect(saved).toEqual(expected);
  });
});

describe('the history page', () => {
  const search = (root: HTMLElement, text: string) =>
    act(() => {
      const field = root.querySelector('input')!;
      field.value = text;
      field.dispatchEvent(new InputEvent('input'));
    });

  it('says so when there is nothing, and when nothing matches', () => {
    expect(mount(<HistoryPage {...pageProps().props} />).root.textContent).toBe('Ingen dikteringer enda.');
    const {root} = mount(<HistoryPage {...pageProps({history: [ENTRY]}).props} />);
    search(root, ' HEI ');
    expect(texts(root, '.entry-text')).toEqual(['Hei på deg.']);
    search(root, 'hallo');
    expect(texts(root, '.empty-note')).toEqual(['Ingen treff.']);
  });

  it('shows each entry with its line, its raw text on demand and a copy button', async () => {
    const writes: string[] = [];
    Object.defineProperty(navigator, 'clipboard',
                          {value: {writeText: (text: string) => Promise.resolve(void writes.push(text))},
                           configurable: true});
    const same = {...ENTRY, id: '2', raw: 'Ok.', formatted: 'Ok.'};
    const {root} = mount(<HistoryPage {...pageProps({history: [ENTRY, same]}).props} />);
    const [first, second] = [...root.querySelectorAll<HTMLElement>('.entry')];
    expect(first?.querySelector('.entry-meta span')?.textContent)
        .toBe('15.12.2026, 09:41 · 12.0 s lyd · 1234 ms tale · 5 ms tekst');
    expect(buttonNamed(second!, 'Vis råtekst')).toBeNull();

    click(buttonNamed(first!, 'Vis råtekst'));
    expect(first?.querySelector('.entry-raw')?.textContent).toBe('Råeh hei på deg');
    click(buttonNamed(first!, 'Skjul råtekst'));
    expect(first?.querySelector('.entry-raw')).toBeNull();

    click(buttonNamed(first!, 'Kopier'));
    await settle();
    expect(writes).toEqual(['Hei på deg.']);
    expect(buttonNamed(first!, 'Kopiert')).not.toBeNull();
    await settle(1499);
    expect(buttonNamed(first!, 'Kopiert')).not.toBeNull();
    await settle(1);
    expect(buttonNamed(first!, 'Kopier')).not.toBeNull();
  });

  it('clears only after a confirmation, and keeps it open when clearing fails', async () => {
    const {props, bridge} = pageProps({history: [ENTRY]});
    const {root} = mount(<HistoryPage {...props} />);
    click(buttonNamed(root, 'Tøm'));
    click(buttonNamed(root, 'Avbryt'));
    expect(bridge.callsOf('clear_history')).toEqual([]);

    vi.spyOn(console, 'error').mockImplementation(() => {});
    bridge.refuse('clear_history', 'Disken er full.');
    click(buttonNamed(root, 'Tøm'));
    click(buttonNamed(root, 'Tøm alt'));
    await settle();
    expect(buttonNamed(root, 'Tøm alt')).not.toBeNull();
    expect(props.reloadHistory).not.toHaveBeenCalled();

    bridge.answer('clear_history', () => null);
    click(buttonNamed(root, 'Tøm alt'));
    await settle();
    expect(buttonNamed(root, 'Tøm')).not.toBeNull();
    expect(props.reloadHistory).toHaveBeenCalledTimes(1);
  });
});

describe('a failed action', () => {
  const refusal = new CommandError('failed', 'Broken pipe');
  const clipboard = (writeText: () => Promise<void>) =>
    Object.defineProperty(navigator, 'clipboard', {value: {writeText}, configurable: true});

  it.each<[string, (props: PageProps) => ComponentChild, (root: HTMLElement) => void, string]>([
    ['pausing', (props) => <OverviewPage {...props} />,
     (root) => click(switchNamed(root, 'Pause lytting')), 'Kunne ikke endre pausen.'],
    ['the test paste', (props) => <SettingsPage {...props} />,
     (root) => click(buttonNamed(root, 'Lim inn om 3 sekunder')), 'Kunne ikke starte testen.'],
    ['clearing the history', (props) => <HistoryPage {...props} history={[ENTRY]} />, (root) => {
      click(buttonNamed(root, 'Tøm'));
      click(buttonNamed(root, 'Tøm alt'));
    }, 'Kunne ikke tømme historikken.'],
    ['copying an entry', (props) => <HistoryPage {...props} history={[ENTRY]} />, (root) => {
      clipboard(() => Promise.reject(refusal));
      click(buttonNamed(root, 'Kopier'));
    }, 'Kunne ikke kopiere teksten.'],
    ['retrying the setup', () => (
      <StatusPill status={{kind: 'error', message: 'Fant ikke talemodellen.'}} hotkeyError={null}
                  onRetry={() => Promise.reject(refusal)} />
    ), (root) => click(buttonNamed(root, 'Prøv igjen')), 'Kunne ikke prøve igjen.'],
  ])('%s is told where it was taken, for a while', async (_, view, act, text) => {
    const {props, bridge} = pageProps();
    for (const name of ['set_paused', 'test_paste', 'clear_history'] as const)
      bridge.answer(name, () => Promise.reject(refusal));
    const {root} = mount(view(props));
    act(root);
    await settle();
    expect(texts(root, '[role="alert"].failure')).toEqual([`${text}Broken pipe`]);
    expect(texts(root, '.failure-detail')).toEqual(['Broken pipe']);
    await settle(NOTICE_MS);
    expect(root.querySelector('.failure')).toBeNull();
  });

  it('is told in the core\'s own words when they are meant for the user', async () => {
    const {props} = pageProps({
      save: () => Promise.reject(new CommandError('vocabulary_too_long', 'Ordlisten er for lang.')),
    });
    const {root} = mount(<SettingsPage {...props} />);
    click(switchNamed(root, 'Lyd ved start og stopp'));
    await settle();
    const row = switchNamed(root, 'Lyd ved start og stopp')!.closest('.row')!;
    expect(texts(row, '.failure')).toEqual(['Ordlisten er for lang.']);
  });
});

describe('the permissions page', () => {
  it.each([
    [null, ['Mikrofon']],
    [false, ['Mikrofon', 'Tilgjengelighet']],
    [true, ['Mikrofon', 'Tilgjengelighet']],
  ])('with accessibility %j shows %j', (accessibility, rows) => {
    const {props, bridge} = pageProps({accessibility});
    bridge.answer('request_accessibility', () => null).answer('open_microphone_settings', () => null);
    const {root} = mount(<PermissionsPage {...props} />);
    expect(texts(root, '.row-label')).toEqual(rows);
    expect(texts(root, '.granted')).toEqual(accessibility ? ['Gitt'] : []);
    click(buttonNamed(root, 'Åpne innstillinger'));
    if (accessibility === false)
      click(buttonNamed(root, 'Gi tilgang'));
    expect(bridge.calls.map((call) => call.name))
        .toEqual(accessibility === false ? ['open_microphone_settings', 'request_accessibility'] : ['open_microphone_settings']);
  });

  it.each([
    ['macOS', 'Tar opp stemmen din mens du holder tasten. macOS spør første gang.'],
    ['Windows', 'Tar opp stemmen din mens du holder tasten. Sjekk at Windows tillater mikrofon for skrivebordsapper.'],
    ['Linux', 'Tar opp stemmen din mens du holder tasten. Mikrofonen velges i lydinnstillingene til systemet.'],
  ])('gives the microphone hint for %s', (os, hint) => {
    const {props} = pageProps({platform: {...PLATFORM, os}});
    const {root} = mount(<PermissionsPage {...props} />);
    expect(texts(root, '.row-hint')[0]).toBe(hint);
  });
});

describe('the introduction', () => {
  const retry = () => Promise.resolve(null);

  it('goes through its three steps and saves that it is done', () => {
    const {props, saved} = pageProps({settings: {...SETTINGS, onboarded: false}});
    const {root} = mount(<Onboarding {...props} hotkeyError={null} onRetry={retry} />);
    const lit = () => root.querySelectorAll('.step-marker.lit').length;
    expect([lit(), root.querySelector('h1')?.textContent]).toEqual([1, 'Velkommen til Vorla']);
    expect(texts(root, '.card-title')).toEqual(['Hurtigtast']);
    click(buttonNamed(root, 'Neste'));
    expect([lit(), root.querySelector('h1')?.textContent]).toEqual([2, 'Tillatelser']);
    click(buttonNamed(root, 'Neste'));
    expect([lit(), root.querySelector('h1')?.textContent]).toEqual([3, 'Prøv en diktering']);
    expect(root.querySelector('.try-box')?.textContent).toBe('Hold Fn + mellomrom og si noe.');
    expect(root.querySelector('.worked')).toBeNull();
    expect(buttonNamed(root, 'Neste')).toBeNull();
    click(buttonNamed(root, 'Ferdig'));
    expect(saved).toEqual([{onboarded: true}]);
  });

  it('shows the status above its steps: the download going, then its error with the retry', () => {
    const onRetry = vi.fn(() => Promise.resolve(null));
    const {props} = pageProps({settings: {...SETTINGS, onboarded: false}});
    const download: Status = {kind: 'downloading', progress: 0.4237, file: 'ggml-large-v3-turbo.bin'};
    const view = (status: Status) => <Onboarding {...props} status={status} hotkeyError={null} onRetry={onRetry} />;
    const {root} = mount(view(download));
    const pill = () => root.querySelector('.onboarding-status .status-pill')!;
    expect(texts(pill(), '[role="status"]')).toEqual(['Laster ned talemodell, 42 %']);
    expect(buttonNamed(pill(), 'Prøv igjen')).toBeNull();

    act(() => render(view({kind: 'error', message: 'Kunne ikke laste ned talemodellen.'}), root));
    expect(texts(pill(), '[role="status"]')).toEqual(['Kunne ikke laste ned talemodellen.']);
    click(buttonNamed(pill(), 'Prøv igjen'));
    expect(onRetry).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{kind: 'downloading', progress: 0.5, file: 'ggml-large-v3-turbo.bin'}, null, 'Laster ned talemodell, 50 %'],
    [{kind: 'loading'}, null, 'Laster talemodell'],
    [{kind: 'error', message: 'Kunne ikke laste ned talemodellen.'}, null, 'Kunne ikke laste ned talemodellen.'],
    [{kind: 'idle'}, 'Klarte ikke å installere tastaturlytteren: ingen tastatur',
     'Klarte ikke å installere tastaturlytteren: ingen tastatur'],
    [{kind: 'idle'}, null, null],
    [{kind: 'recording'}, null, null],
  ] as [Status, string | null, string | null][])('on its last step, with %j and hotkey error %j, says why it cannot dictate: %j',
    (status, hotkeyError, reason) => {
      const {props} = pageProps({settings: {...SETTINGS, onboarded: false}, status});
      const {root} = mount(<Onboarding {...props} hotkeyError={hotkeyError} onRetry={retry} />);
      click(buttonNamed(root, 'Neste'));
      click(buttonNamed(root, 'Neste'));
      expect(texts(root, '.not-ready > *')).toEqual(reason === null ? [] : ['Vorla kan ikke diktere ennå.', reason]);
    });

  it('can be skipped at any step, and cheers once the history holds a dictation', () => {
    const {props, saved} = pageProps({settings: {...SETTINGS, onboarded: false}, history: [ENTRY]});
    const {root} = mount(<Onboarding {...props} hotkeyError={null} onRetry={retry} />);
    click(buttonNamed(root, 'Hopp over'));
    click(buttonNamed(root, 'Neste'));
    click(buttonNamed(root, 'Neste'));
    expect(root.querySelector('.worked')?.textContent).toBe('Det funket.');
    expect(saved).toEqual([{onboarded: true}]);
  });
});
