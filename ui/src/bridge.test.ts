import {describe, expect, it, vi} from 'vitest';

import {bridgeOver, CommandError, TIMEOUT_TEXT} from './bridge';
import {SETTINGS} from './testing/fake_bridge';

// Qt's side of the channel: records the calls, and lets the test emit the two signals.
function qtObject(label = 'main') {
  const replies: ((id: string, ok: boolean, json: string) => void)[] = [];
  const events: ((name: string, payloadJson: string) => void)[] = [];
  const calls: [string, string, string][] = [];
  const object: QtBridgeObject = {
    label,
    call: (id, name, argsJson) => void calls.push([id, name, argsJson]),
    reply: {connect: (callback) => void replies.push(callback)},
    event: {connect: (callback) => void events.push(callback)},
  };
  return {
    object,
    calls,
    reply: (id: string, ok: boolean, json: string) => replies.forEach((callback) => callback(id, ok, json)),
    event: (name: string, json: string) => events.forEach((callback) => callback(name, json)),
  };
}

describe('the bridge', () => {
  it('sends each call with its own id and JSON arguments, and settles it by that id', async () => {
    const qt = qtObject('overlay');
    const bridge = bridgeOver(qt.object);
    expect(bridge.label).toBe('overlay');
    const status = bridge.invoke('get_status');
    const save = bridge.invoke('save_settings', {settings: SETTINGS});
    expect(qt.calls).toEqual([
      ['1', 'get_status', '{}'],
      ['2', 'save_settings', JSON.stringify({settings: SETTINGS})],
    ]);

    qt.reply('2', true, '');
    qt.reply('1', true, '{"status":{"kind":"idle"},"hotkey_error":null}');
    qt.reply('1', true, '"a second reply to the same call is dropped"');
    await expect(save).resolves.toBeNull();
    await expect(status).resolves.toEqual({status: {kind: 'idle'}, hotkey_error: null});
  });

  it.each([
    ['a kind and a text', '{"kind":"busy","message":"Vorla er opptatt."}', 'busy', 'Vorla er opptatt.'],
    ['a kind the page does not know', '{"kind":"new_kind","message":"Ny feil."}', 'failed', 'Ny feil.'],
    ['a plain text', '"state not managed"', 'failed', 'state not managed'],
  ])('rejects a refusal with %s by its kind and its text', async (_, json, kind, message) => {
    const qt = qtObject();
    const refused = bridgeOver(qt.object).invoke('install_update');
    qt.reply('1', false, json);
    const error = await refused.catch((error: unknown) => error);
    expect(error).toBeInstanceOf(CommandError);
    expect(error).toMatchObject({kind, message});
  });

  it('rejects an unreadable reply', async () => {
    const qt = qtObject();
    const garbled = bridgeOver(qt.object).invoke('get_stats');
    qt.reply('1', true, '{"dictations":');
    await expect(garbled).rejects.toThrow(/unreadable reply/);
  });

  it('drops a call whose time-out has passed, and ignores its late answer', async () => {
    vi.useFakeTimers();
    try {
      const qt = qtObject();
      const bridge = bridgeOver(qt.object);
      const settled: string[] = [];
      const status = bridge.invoke('get_status', {}, {timeoutMs: 4000});
      status.then(() => settled.push('answered'), (error: Error) => settled.push(error.message));
      const stats = bridge.invoke('get_stats', {}, {timeoutMs: 4000});
      await vi.advanceTimersByTimeAsync(3999);
      qt.reply('2', true, '{"dictations":1}');
      await expect(stats).resolves.toEqual({dictations: 1});
      expect(settled).toEqual([]);
      expect(bridge.pendingCalls).toBe(1);
      await vi.advanceTimersByTimeAsync(1);
      expect(settled).toEqual([TIMEOUT_TEXT]);
      expect(bridge.pendingCalls).toBe(0);
      qt.reply('1', true, '{"status":{"kind":"idle"},"hotkey_error":null}');
      await vi.advanceTimersByTimeAsync(0);
      expect(settled).toEqual([TIMEOUT_TEXT]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('delivers events to their listeners until they unlisten, whatever one of them does', () => {
    const qt = qtObject();
    const bridge = bridgeOver(qt.object);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: string[] = [];
    bridge.listen('status', () => {
      throw new Error('a broken listener');
    });
    const unlisten = bridge.listen('status', (status) => seen.push(status.kind));
    bridge.listen('level', (level) => seen.push(`level ${String(level)}`));

    qt.event('status', '{"kind":"recording"}');
    qt.event('level', '0.25');
    qt.event('history', '');
    qt.event('status', 'not json');
    unlisten();
    qt.event('status', '{"kind":"idle"}');
    expect(seen).toEqual(['recording', 'level 0.25']);
    expect(errors).toHaveBeenCalledTimes(3);  // two from the broken listener, one unreadable event
  });
});
