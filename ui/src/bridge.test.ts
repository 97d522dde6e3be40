import {describe, expect, it, vi} from 'vitest';

import {bridgeOver, CommandError} from './bridge';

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
    const save = bridge.invoke('save_settings', {settings: {b: 1, a: 2}});
    expect(qt.calls).toEqual([
      ['1', 'get_status', '{}'],
      ['2', 'save_settings', '{"settings":{"b":1,"a":2}}'],
    ]);

    qt.reply('2', true, '');
    qt.reply('1', true, '{"status":{"kind":"idle"},"hotkey_error":null}');
    qt.reply('1', true, '"a second reply to the same call is dropped"');
    await expect(save).resolves.toBeNull();
    await expect(status).resolves.toEqual({status: {kind: 'idle'}, hotkey_error: null});
  });

  it('rejects a refused call with the core\'s text, and an unreadable reply', async () => {
    const qt = qtObject();
    const bridge = bridgeOver(qt.object);
    const refused = bridge.invoke('get_settings');
    const garbled = bridge.invoke('get_stats');
    qt.reply('1', false, '"Vorla er ikke klar."');
    qt.reply('2', true, '{"dictations":');
    await expect(refused).rejects.toEqual(new CommandError('Vorla er ikke klar.'));
    await expect(garbled).rejects.toThrow(/unreadable reply/);
  });

  it('delivers events to their listeners until they unlisten, whatever one of them does', () => {
    const qt = qtObject();
    const bridge = bridgeOver(qt.object);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: string[] = [];
    bridge.listen('status', () => {
      throw new Error('a broken listener');
    });
    const unlisten = bridge.listen<{kind: string}>('status', (status) => seen.push(status.kind));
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
