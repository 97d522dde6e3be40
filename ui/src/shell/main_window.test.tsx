import {act} from 'preact/test-utils';
import {afterEach, beforeEach, describe, expect, it, vi} from 'vitest';

import {FakeBridge, runningCore, SETTINGS, SPEED_ESTIMATES} from '../testing/fake_bridge';
import {buttonNamed, click, mount, settle, texts} from '../testing/render';
import type {Status} from '../types';
import {MainWindow} from './main_window';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

async function shown(bridge: FakeBridge) {
  const view = mount(<MainWindow bridge={bridge} />);
  await settle();
  return view;
}

const header = (root: HTMLElement) => root.querySelector('.header');

describe('the main window', () => {
  it('shows the startup view until the core has answered, then the shell', async () => {
    const bridge = runningCore();
    const held = bridge.hold('get_settings');
    const {root} = await shown(bridge);
    expect(root.textContent).toBe('Starter Vorla…');
    held.resolve(SETTINGS);
    await settle();
    expect(root.querySelector('.shell')).not.toBeNull();
  });

  it('tells the user when the core never answers, with the error and a reload', async () => {
    const bridge = runningCore().refuse('get_platform', 'state not managed');
    const {root} = await shown(bridge);
    await settle(16000);
    expect(texts(root, '.startup > *')).toEqual([
      'Vorla svarer ikke.',
      'Innstillingene kunne ikke hentes fra appen. Start Vorla på nytt, eller last vinduet på nytt.',
      'Last på nytt',
      'state not managed',
    ]);
    expect(root.querySelector('code.startup-error')).not.toBeNull();
  });

  it('lists the five pages in the sidebar and switches between them', async () => {
    const {root} = await shown(runningCore());
    const sidebar = root.querySelector('nav[aria-label="Sider"]');
    expect(texts(sidebar!, 'button'))
        .toEqual(['Oversikt', 'Innstillinger', 'Ordliste', 'Historikk', 'Tillatelser']);
    expect(texts(sidebar!, '[aria-current="page"]')).toEqual(['Oversikt']);
    expect(header(root)?.querySelector('h1')?.textContent).toBe('Oversikt');

    click(buttonNamed(sidebar!, 'Historikk'));
    expect(texts(sidebar!, '[aria-current="page"]')).toEqual(['Historikk']);
    expect(header(root)?.querySelector('h1')?.textContent).toBe('Historikk');
    expect(root.querySelector('main h2')?.textContent).toBe('Historikk');
  });

  it('follows navigate events and keeps the page across status changes', async () => {
    const bridge = runningCore();
    const {root} = await shown(bridge);
    act(() => bridge.emit('navigate', 'general'));
    act(() => bridge.emit('status', {kind: 'recording'}));
    await settle();
    expect(texts(root, '[aria-current="page"]')).toEqual(['Innstillinger']);
  });

  it('names the version in the sidebar footer, with the system in its tooltip', async () => {
    const {root} = await shown(runningCore());
    const footer = root.querySelector('.sidebar-footer');
    expect(footer?.textContent).toBe('Vorla 0.3.2');
    expect(footer?.getAttribute('title')).toBe('Linux · Vulkan');
  });

  const error: Status = {kind: 'error', message: 'Fant ikke talemodellen.'};
  it.each([
    [{kind: 'idle'} as Status, null, 'Klar', false],
    [{kind: 'downloading', progress: 0.4237, file: 'ggml-nb-whisper-large-q5_0.bin'} as Status, null,
     'Laster ned talemodell, 42 %', false],
    [error, null, 'Fant ikke talemodellen.', true],
    [{kind: 'idle'} as Status, 'Fant ikke tastaturet.', 'Fant ikke tastaturet.', false],
    [error, 'Fant ikke tastaturet.', 'Fant ikke tastaturet.', true],
  ])('the header shows %j with hotkey error %j as %j (retry: %s)',
     async (status, hotkeyError, text, retry) => {
    const bridge = runningCore({status, hotkey_error: hotkeyError});
    const {root} = await shown(bridge);
    const pill = header(root)?.querySelector('.status-pill');
    expect(pill?.querySelector('.status-dot')?.getAttribute('data-kind')).toBe(status.kind);
    expect(pill?.querySelector('[role="status"]')?.textContent).toBe(text);
    const button = buttonNamed(pill!, 'Prøv igjen');
    expect(button !== null).toBe(retry);
    if (button) {
      click(button);
      expect(bridge.callsOf('retry_setup')).toHaveLength(1);
    }
  });

  it('shows the introduction until the user has finished it, then the shell', async () => {
    const bridge = runningCore().answer('get_settings', () => ({...SETTINGS, onboarded: false}));
    const {root} = await shown(bridge);
    expect(root.querySelector('.shell')).toBeNull();
    click(buttonNamed(root, 'Neste'));
    click(buttonNamed(root, 'Neste'));
    click(buttonNamed(root, 'Ferdig'));
    expect(bridge.callsOf('save_settings')).toEqual([{settings: {...SETTINGS, onboarded: true}}]);
    expect(root.querySelector('.shell')).not.toBeNull();
  });

  it('puts a refused setting back to the stored value and says so under its control', async () => {
    const bridge = runningCore().refuse('save_settings', 'cannot write settings.json: Permission denied');
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const {root} = await shown(bridge);
    click(buttonNamed(root.querySelector('nav')!, 'Innstillinger'));
    const hotkey = root.querySelector('select')!;
    act(() => {
      hotkey.value = 'right_option';
      hotkey.dispatchEvent(new Event('change'));
    });
    expect(bridge.callsOf('save_settings')).toEqual([{settings: {...SETTINGS, hotkey: 'right_option'}}]);
    await settle();
    expect(hotkey.value).toBe(SETTINGS.hotkey);
    expect(texts(hotkey.closest('.row')!, '.failure')).toEqual(
        ['Kunne ikke lagre endringen.cannot write settings.json: Permission denied']);
  });

  it('shows no estimates until the machine is measured, then follows them and the settings', async () => {
    const bridge = runningCore();
    const {root} = await shown(bridge);
    click(buttonNamed(root.querySelector('nav')!, 'Innstillinger'));
    const model = [...root.querySelectorAll('select')][2]!;
    const modelRow = model.closest('.row')!;
    const gpuRow = root.querySelector('[role="switch"][aria-label="Bruk skjermkortet (Vulkan)"]')!.closest('.row')!;
    expect(bridge.callsOf('get_speed_estimates')).toHaveLength(1);
    expect(texts(model, 'option')).toEqual(['Large (1,1 GB, best)', 'Medium (530 MB)', 'Small (175 MB, rask)']);
    expect(texts(modelRow, '.row-hint')).toEqual([]);
    expect(texts(gpuRow, '.row-hint')).toEqual(['Large trenger et skjermkort for å være rask.']);

    act(() => bridge.emit('speed_estimates', {...SPEED_ESTIMATES, graphics_slower: true}));
    expect(texts(model, 'option')[0]).toBe('Large (1,1 GB, best) – omtrent 3 s for 10 s tale');
    expect(texts(modelRow, '.row-hint')).toEqual(['Omtrent 3 s for 10 s tale på denne maskinen.']);
    expect(texts(gpuRow, '.row-hint')).toEqual(['Skjermkortet ble målt tregere enn prosessoren på denne maskinen.']);

    click(gpuRow.querySelector('[role="switch"]'));
    expect(texts(model, 'option')[0]).toBe('Large (1,1 GB, best) – omtrent 52 s for 10 s tale');
    expect(texts(modelRow, '.row-hint')).toEqual(
        ['Treg på denne maskinen: omtrent 52 s for 10 s tale. En mindre modell gir raskere tekst.']);

    act(() => {
      model.value = 'small';
      model.dispatchEvent(new Event('change'));
    });
    expect(texts(modelRow, '.row-hint')).toEqual(['Omtrent 5 s for 10 s tale på denne maskinen.']);
    expect(bridge.callsOf('save_settings').at(-1)).toEqual({settings: {...SETTINGS, use_gpu: false, model: 'small'}});
  });

  it('shows the settings the core chose itself, and saves over them', async () => {
    const bridge = runningCore();
    const {root} = await shown(bridge);
    click(buttonNamed(root.querySelector('nav')!, 'Innstillinger'));
    const [hotkey, , model] = [...root.querySelectorAll('select')];
    const gpu = root.querySelector('[role="switch"][aria-label="Bruk skjermkortet (Vulkan)"]')!;
    expect(model!.value).toBe('large');
    expect(gpu.getAttribute('aria-checked')).toBe('true');

    const chosen = {...SETTINGS, model: 'small', use_gpu: false};
    act(() => bridge.emit('settings', chosen));
    expect(model!.value).toBe('small');
    expect(gpu.getAttribute('aria-checked')).toBe('false');

    act(() => {
      hotkey!.value = 'right_option';
      hotkey!.dispatchEvent(new Event('change'));
    });
    expect(bridge.callsOf('save_settings')).toEqual([{settings: {...chosen, hotkey: 'right_option'}}]);
  });

  it('releases every subscription and stops polling when it goes away', async () => {
    const bridge = runningCore();
    const {unmount} = await shown(bridge);
    expect(bridge.listenerCount()).toBeGreaterThan(0);
    unmount();
    expect(bridge.listenerCount()).toBe(0);
    bridge.calls.length = 0;
    await settle(10000);
    expect(bridge.calls).toEqual([]);
  });
});
