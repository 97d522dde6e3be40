import {afterEach, beforeEach, describe, expect, it, vi} from 'vitest';

import {FakeBridge} from '../testing/fake_bridge';
import {GENERIC_FAILURE, UpdateCardModel} from './update_card_model';

const NOT_REGISTERED = 'Oppdateringstilstanden er ikke registrert.';
const UP_TO_DATE = {current: '0.3.2', available: null};
const NEWER = {current: '0.3.2', available: '0.4.0'};

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-12-15T09:00:00Z'));
});
afterEach(() => {
  vi.useRealTimers();
});

function opened(bridge: FakeBridge) {
  const model = new UpdateCardModel(bridge, '0.3.2');
  const window = new EventTarget();
  const close = model.open(window);
  const focus = () => window.dispatchEvent(new Event('focus'));
  return {model, close, focus};
}

const core = () => new FakeBridge().answer('update_state', () => UP_TO_DATE).answer('check_update', () => NEWER);

describe('the update card', () => {
  it('starts with the running version and checks as soon as it opens', async () => {
    const bridge = core();
    const {model} = opened(bridge);
    expect(model.state).toEqual({info: {current: '0.3.2', available: null}, phase: 'idle', progress: 0, error: null});
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.callsOf('check_update')).toHaveLength(1);
    expect(model.state).toMatchObject({info: NEWER, phase: 'idle'});
  });

  it.each([
    ['an update', () => NEWER, {info: NEWER, phase: 'idle', error: null}],
    ['none', () => UP_TO_DATE, {info: UP_TO_DATE, phase: 'up_to_date', error: null}],
  ])('shows what a check found: %s', async (_, answer, expected) => {
    const bridge = core().answer('check_update', answer);
    const {model} = opened(bridge);
    await vi.advanceTimersByTimeAsync(0);
    expect(model.state).toMatchObject(expected);
  });

  it.each([
    [NOT_REGISTERED, 'updates_not_registered', NOT_REGISTERED, false],
    ['Oppdateringstjenesten er feil konfigurert.', 'update_misconfigured', 'Oppdateringstjenesten er feil konfigurert.', false],
    // The kind tells, not the wording: a known sentence without a kind is no longer trusted.
    [NOT_REGISTERED, 'failed', GENERIC_FAILURE, true],
    ['manifest: HTTP 503', 'failed', GENERIC_FAILURE, true],
  ] as const)('shows a failed check of %j (%s) as %j', async (failure, kind, shown, logged) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const bridge = core().refuse('check_update', failure, kind);
    const {model} = opened(bridge);
    await vi.advanceTimersByTimeAsync(0);
    expect(model.state).toMatchObject({phase: 'failed', error: shown});
    expect(errors.mock.calls.some((call) => call[0] === 'update check/install failed:')).toBe(logged);
  });

  it('does nothing more when the core cannot say which version runs', async () => {
    const bridge = core().refuse('update_state', NOT_REGISTERED);
    const {model} = opened(bridge);
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.callsOf('check_update')).toEqual([]);
    expect(model.state.phase).toBe('idle');
  });

  it('runs one check at a time', async () => {
    const bridge = core();
    const reply = bridge.hold('check_update');
    const {model} = opened(bridge);
    await vi.advanceTimersByTimeAsync(0);
    model.check();
    model.check();
    expect(bridge.callsOf('check_update')).toHaveLength(1);
    expect(model.state.phase).toBe('checking');
    reply.resolve(UP_TO_DATE);
    await vi.advanceTimersByTimeAsync(0);
    model.check();
    expect(bridge.callsOf('check_update')).toHaveLength(2);
  });

  it('checks again when the window regains the focus, at most once a minute', async () => {
    const bridge = core();
    const {focus} = opened(bridge);
    await vi.advanceTimersByTimeAsync(30000);
    focus();
    expect(bridge.callsOf('check_update')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(31000);
    focus();
    expect(bridge.callsOf('check_update')).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(0);
    focus();
    expect(bridge.callsOf('check_update')).toHaveLength(2);
  });

  // A check while installing would replace the install's phase, its bar and its disabled button.
  it.each([
    [59999, false, 1, 'idle'],
    [60001, false, 2, 'checking'],
    [60001, true, 1, 'installing'],
    [600000, true, 1, 'installing'],
  ])('on focus %i ms after the last check (installing: %s) has made %i checks, and is %s',
     async (after, installing, checks, phase) => {
       const bridge = core();
       bridge.hold('install_update');
       const {model, focus} = opened(bridge);
       await vi.advanceTimersByTimeAsync(0);
       if (installing)
         model.install();
       await vi.advanceTimersByTimeAsync(after);
       focus();
       expect(bridge.callsOf('check_update')).toHaveLength(checks);
       expect(model.state.phase).toBe(phase);
     });

  it('installs with progress, and shows a refusal', async () => {
    const bridge = core();
    const reply = bridge.hold('install_update');
    const {model} = opened(bridge);
    await vi.advanceTimersByTimeAsync(0);
    model.install();
    expect(model.state).toMatchObject({phase: 'installing', progress: 0});
    bridge.emit('update-progress', 0.42);
    expect(model.state.progress).toBe(0.42);
    bridge.emit('update', {current: '0.3.2', available: '0.4.1'});
    expect(model.state.info.available).toBe('0.4.1');

    bridge.refuse('install_update', 'Vorla er opptatt. Prøv igjen når statusen er «Klar».', 'busy');
    reply.resolve(null);
    model.install();
    await vi.advanceTimersByTimeAsync(0);
    expect(model.state).toMatchObject(
        {phase: 'failed', error: 'Vorla er opptatt. Prøv igjen når statusen er «Klar».', progress: 0});
  });

  it('forgets everything once closed', async () => {
    const bridge = core();
    const {model, close, focus} = opened(bridge);
    close();
    await vi.advanceTimersByTimeAsync(0);
    bridge.emit('update-progress', 0.5);
    focus();
    expect(model.state.progress).toBe(0);
    expect(bridge.listenerCount()).toBe(0);
    expect(bridge.callsOf('check_update')).toEqual([]);
  });
});
