import {afterEach, beforeEach, describe, expect, it, vi} from 'vitest';

import {FakeBridge, PLATFORM, runningCore, SETTINGS, SPEED_ESTIMATES, STATS} from '../testing/fake_bridge';
import {ShellModel} from './shell_model';

const NOT_MANAGED = 'state not managed for field `state` on command `get_settings`';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

function started(bridge: FakeBridge): {model: ShellModel; stop: () => void} {
  const model = new ShellModel(bridge);
  return {model, stop: model.start()};
}

describe('the startup loader', () => {
  it('stores all seven answers', async () => {
    const bridge = runningCore({status: {kind: 'recording'}, hotkey_error: 'Fant ikke tastaturet.'});
    bridge.answer('get_history', () => [{id: 'a'}]).answer('get_speed_estimates', () => SPEED_ESTIMATES);
    const {model} = started(bridge);
    await vi.advanceTimersByTimeAsync(0);
    expect(model.state).toMatchObject({
      platform: PLATFORM,
      settings: SETTINGS,
      stats: STATS,
      accessibility: true,
      history: [{id: 'a'}],
      status: {kind: 'recording'},
      hotkeyError: 'Fant ikke tastaturet.',
      speedEstimates: SPEED_ESTIMATES,
      loadError: null,
      page: 'overview',
    });
    expect(bridge.calls.map((call) => call.name).sort()).toEqual([
      'get_history', 'get_permissions', 'get_platform', 'get_settings', 'get_speed_estimates', 'get_stats',
      'get_status',
    ]);
  });

  it('tries again 250 ms after a refused attempt until the core answers', async () => {
    const bridge = runningCore().refuse('get_settings', NOT_MANAGED);
    const {model} = started(bridge);
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.callsOf('get_settings')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(249);
    expect(bridge.callsOf('get_settings')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.callsOf('get_settings')).toHaveLength(2);
    expect(model.state.settings).toBeNull();
    expect(model.state.platform).toEqual(PLATFORM);

    bridge.answer('get_settings', () => SETTINGS);
    await vi.advanceTimersByTimeAsync(250);
    expect(model.state.settings).toEqual(SETTINGS);
    expect(model.state.loadError).toBeNull();
    await vi.advanceTimersByTimeAsync(20000);
    expect(bridge.callsOf('get_platform')).toHaveLength(3);
    expect(model.state.loadError).toBeNull();
  });

  it.each([
    ['a refusal', (bridge: FakeBridge) => bridge.refuse('get_settings', NOT_MANAGED), NOT_MANAGED],
    ['no answer', (bridge: FakeBridge) => void bridge.hold('get_settings'), 'tidsavbrudd'],
  ])('gives up after 15 s of %s and shows the last error', async (_, breakCore, error) => {
    const bridge = runningCore();
    breakCore(bridge);
    const {model} = started(bridge);
    await vi.advanceTimersByTimeAsync(14000);
    expect(model.state.loadError).toBeNull();
    await vi.advanceTimersByTimeAsync(6000);
    expect(model.state.loadError).toBe(error);
    const attempts = bridge.callsOf('get_platform').length;
    await vi.advanceTimersByTimeAsync(60000);
    expect(bridge.callsOf('get_platform')).toHaveLength(attempts);
  });

  it('times an attempt out after 4 s and retries', async () => {
    const bridge = runningCore();
    bridge.hold('get_stats');
    started(bridge);
    await vi.advanceTimersByTimeAsync(3999);
    expect(bridge.callsOf('get_stats')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1 + 250);
    expect(bridge.callsOf('get_stats')).toHaveLength(2);
  });

  it('drops the late reply of a request that timed out', async () => {
    const bridge = runningCore();
    const late = bridge.hold('get_settings');
    const {model} = started(bridge);
    await vi.advanceTimersByTimeAsync(4000);  // timed out; the next attempt is 250 ms away
    late.resolve({...SETTINGS, language: 'nn'});
    await vi.advanceTimersByTimeAsync(0);
    expect(model.state.settings).toBeNull();
  });

  it('takes a settings event that comes before the settings are answered', async () => {
    const bridge = runningCore();
    const reply = bridge.hold('get_settings');
    const {model} = started(bridge);
    await vi.advanceTimersByTimeAsync(100);
    const chosen = {...SETTINGS, model: 'small'};
    bridge.emit('settings', chosen);
    expect(model.state.settings).toEqual(chosen);
    reply.resolve(chosen);
    await vi.advanceTimersByTimeAsync(0);
    expect(model.state.settings).toEqual(chosen);
    expect(model.state.loadError).toBeNull();
    expect(bridge.callsOf('get_settings')).toHaveLength(1);
  });

  it('changes nothing once the view has gone away', async () => {
    const bridge = runningCore();
    const held = bridge.hold('get_settings');
    const {model, stop} = started(bridge);
    await vi.advanceTimersByTimeAsync(100);
    const before = model.state;
    stop();
    held.resolve(SETTINGS);
    bridge.emit('status', {kind: 'recording'});
    await vi.advanceTimersByTimeAsync(60000);
    expect(model.state).toBe(before);
    expect(bridge.listenerCount()).toBe(0);
    expect(bridge.callsOf('get_platform')).toHaveLength(1);
  });
});

describe('keeping fresh', () => {
  async function loaded(bridge = runningCore()) {
    const {model, stop} = started(bridge);
    await vi.advanceTimersByTimeAsync(0);
    bridge.calls.length = 0;
    return {model, stop, bridge};
  }

  it('stores a status event, then asks for the status and the hotkey error', async () => {
    const {model, bridge} = await loaded();
    const reply = bridge.hold('get_status');
    bridge.emit('status', {kind: 'transcribing'});
    expect(model.state.status).toEqual({kind: 'transcribing'});
    expect(bridge.callsOf('get_status')).toHaveLength(1);
    reply.resolve({status: {kind: 'formatting'}, hotkey_error: 'Fant ikke tastaturet.'});
    await vi.advanceTimersByTimeAsync(0);
    expect(model.state.status).toEqual({kind: 'formatting'});
    expect(model.state.hotkeyError).toBe('Fant ikke tastaturet.');
  });

  it('reloads the history and the statistics on their events, and stores permissions', async () => {
    const {model, bridge} = await loaded();
    bridge.answer('get_history', () => [{id: 'new'}]);
    bridge.answer('get_stats', () => ({...STATS, words: 99}));
    bridge.emit('history', null);
    bridge.emit('stats', null);
    bridge.emit('permissions', {accessibility: false});
    await vi.advanceTimersByTimeAsync(0);
    expect(model.state.history).toEqual([{id: 'new'}]);
    expect(model.state.stats.words).toBe(99);
    expect(model.state.accessibility).toBe(false);
  });

  it('stores the speed estimates an event carries, without asking for them', async () => {
    const {model, bridge} = await loaded();
    expect(model.state.speedEstimates).toBeNull();
    bridge.emit('speed_estimates', SPEED_ESTIMATES);
    expect(model.state.speedEstimates).toEqual(SPEED_ESTIMATES);
    const again = {...SPEED_ESTIMATES, graphics_slower: true};
    bridge.emit('speed_estimates', again);
    expect(model.state.speedEstimates).toEqual(again);
    expect(bridge.callsOf('get_speed_estimates')).toEqual([]);
  });

  it('takes the settings an event carries as its own, and saves over them', async () => {
    const {model, bridge} = await loaded();
    const chosen = {...SETTINGS, model: 'small', use_gpu: false};
    bridge.emit('settings', chosen);
    expect(model.state.settings).toEqual(chosen);
    void model.saveSettings({play_sounds: false});
    expect(bridge.callsOf('save_settings')).toEqual([{settings: {...chosen, play_sounds: false}}]);
    expect(bridge.callsOf('get_settings')).toEqual([]);
  });

  it('asks for the platform again when the desktop assigns the hotkey other keys', async () => {
    const {model, bridge} = await loaded();
    bridge.answer('get_platform', () => ({...PLATFORM, hotkey_trigger: 'Ctrl+Alt+Space'}));
    bridge.emit('platform', null);
    await vi.advanceTimersByTimeAsync(0);
    expect(model.state.platform?.hotkey_trigger).toBe('Ctrl+Alt+Space');
  });

  it.each([
    ['history', 'history'],
    ['general', 'general'],
    ['settings', 'overview'],
    [42, 'overview'],
    [null, 'overview'],
    ['toString', 'overview'],
  ])('switches to the page of a navigate event of %j', async (payload, page) => {
    const {model, bridge} = await loaded();
    bridge.emit('navigate', payload);
    expect(model.state.page).toBe(page);
  });

  it('polls the permissions and the status every 2 s; a failed poll keeps the values', async () => {
    const {model, bridge} = await loaded();
    bridge.answer('get_permissions', () => ({accessibility: false}));
    bridge.answer('get_status', () => ({status: {kind: 'idle'}, hotkey_error: 'Ingen tilgang.'}));
    await vi.advanceTimersByTimeAsync(1999);
    expect(model.state.accessibility).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(model.state.accessibility).toBe(false);
    expect(model.state.hotkeyError).toBe('Ingen tilgang.');

    bridge.refuse('get_permissions', 'nei').refuse('get_status', 'nei');
    await vi.advanceTimersByTimeAsync(4000);
    expect(bridge.callsOf('get_permissions')).toHaveLength(3);
    expect(model.state.accessibility).toBe(false);
    expect(model.state.hotkeyError).toBe('Ingen tilgang.');
  });
});

describe('saving settings', () => {
  it('merges the change, shows it at once and sends the whole record', async () => {
    const bridge = runningCore();
    const {model} = started(bridge);
    await vi.advanceTimersByTimeAsync(0);
    const saved = model.saveSettings({language: 'en', play_sounds: false});
    const expected = {...SETTINGS, language: 'en', play_sounds: false};
    expect(model.state.settings).toEqual(expected);
    expect(bridge.callsOf('save_settings')).toEqual([{settings: expected}]);
    await expect(saved).resolves.toBeUndefined();

    void model.saveSettings({onboarded: false});
    expect(bridge.callsOf('save_settings')[1]).toEqual({settings: {...expected, onboarded: false}});
  });

  it('puts back what the core holds when it refuses a save, and passes the refusal on', async () => {
    const stored = {...SETTINGS, language: 'nn'};
    const bridge = runningCore().answer('get_settings', () => stored).refuse('save_settings', 'Permission denied');
    const {model} = started(bridge);
    await vi.advanceTimersByTimeAsync(0);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const saved = model.saveSettings({language: 'en'});
    expect(model.state.settings?.language).toBe('en');
    await expect(saved).rejects.toThrow('Permission denied');
    expect(model.state.settings).toEqual(stored);
    expect(bridge.callsOf('get_settings')).toHaveLength(2);
    expect(errors).toHaveBeenCalledWith('save_settings failed:', 'Permission denied');
  });

  it('saves nothing while the settings are absent', async () => {
    const bridge = runningCore().refuse('get_settings', NOT_MANAGED);
    const {model} = started(bridge);
    await vi.advanceTimersByTimeAsync(0);
    await model.saveSettings({onboarded: true});
    expect(model.state.settings).toBeNull();
    expect(bridge.callsOf('save_settings')).toEqual([]);
  });
});
