import {act} from 'preact/test-utils';
import {afterEach, beforeEach, describe, expect, it, vi} from 'vitest';

import type {EventName} from '../bridge_map';
import {FakeBridge} from '../testing/fake_bridge';
import {mount} from '../testing/render';
import type {Status} from '../types';
import {Overlay} from './overlay';

beforeEach(() => {
  vi.useFakeTimers({toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame']});
});
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

function overlay() {
  const bridge = new FakeBridge('overlay');
  const view = mount(<Overlay bridge={bridge} />);
  const pill = () => view.root.querySelector<HTMLElement>('.pill')!;
  const send = (name: EventName, payload: unknown) => act(() => bridge.emit(name, payload));
  const nextFrame = () => act(() => {
    vi.advanceTimersToNextFrame();
  });
  const bars = () => [...pill().querySelectorAll<HTMLElement>('.bar')].map((bar) => bar.style.height);
  return {bridge, view, pill, send, nextFrame, bars};
}

describe('the overlay pill', () => {
  it('is hidden at first and is a status with the status text as its name', () => {
    const {pill} = overlay();
    expect(pill().dataset['mode']).toBe('hidden');
    expect(pill().dataset['shown']).toBe('false');
    expect(pill().getAttribute('role')).toBe('status');
    expect(pill().getAttribute('aria-label')).toBe('Klar');
  });

  it.each([
    [{kind: 'recording'}, 'recording', 'Lytter'],
    [{kind: 'transcribing'}, 'working', 'Transkriberer'],
    [{kind: 'formatting'}, 'working', 'Formaterer'],
    [{kind: 'pasting'}, 'done', 'Limer inn'],
    [{kind: 'error', message: 'Fikk ikke startet mikrofonen.'}, 'error', 'Fikk ikke startet mikrofonen.'],
  ] as [Status, string, string][])('animates in for %j: laid out hidden, shown on the next frame',
                                    (status, mode, name) => {
    const {pill, send, nextFrame} = overlay();
    send('status', status);
    expect(pill().dataset['mode']).toBe(mode);
    expect(pill().classList.contains(`pill-${mode}`)).toBe(true);
    expect(pill().getAttribute('aria-label')).toBe(name);
    expect(pill().dataset['shown']).toBe('false');
    nextFrame();
    expect(pill().dataset['shown']).toBe('true');
  });

  it.each([
    [{kind: 'idle'}],
    [{kind: 'paused'}],
    [{kind: 'loading'}],
    [{kind: 'downloading', progress: 0.5, file: 'x.bin'}],
  ] as [Status][])('hides at once for %j', (status) => {
    const {pill, send, nextFrame} = overlay();
    send('status', {kind: 'pasting'});
    nextFrame();
    send('status', status);
    expect(pill().dataset['mode']).toBe('hidden');
    expect(pill().dataset['shown']).toBe('false');
    expect(pill().classList.contains('pill-done')).toBe(true);  // keeps its shape while it fades
  });

  it('stays shown from one dictation step to the next', () => {
    const {pill, send, nextFrame} = overlay();
    send('status', {kind: 'recording'});
    nextFrame();
    send('status', {kind: 'transcribing'});
    expect(pill().dataset['shown']).toBe('true');
    expect(pill().querySelector('.spinner')).not.toBeNull();
  });

  it('draws the last six levels as bars and starts silent at every status', () => {
    const {send, nextFrame, bars} = overlay();
    send('status', {kind: 'recording'});
    nextFrame();
    expect(bars()).toEqual(Array(6).fill('15%'));
    send('level', 0.1);
    send('level', 10 ** (-35 / 20));
    expect(bars()).toEqual(['15%', '15%', '15%', '15%', '100%', '57.5%']);
    send('status', {kind: 'recording'});
    expect(bars()).toEqual(Array(6).fill('15%'));
  });

  it('changes nothing but the bar heights on a level event', () => {
    const {view, send, nextFrame} = overlay();
    send('status', {kind: 'recording'});
    nextFrame();
    const observer = new MutationObserver(() => {});
    observer.observe(view.root, {subtree: true, attributes: true, childList: true, characterData: true});
    send('level', 0.05);
    const changes = observer.takeRecords();
    observer.disconnect();
    expect(changes.length).toBeGreaterThan(0);
    for (const change of changes) {
      expect(change.type).toBe('attributes');
      expect(change.attributeName).toBe('style');
      expect((change.target as Element).className).toBe('bar');
    }
  });

  it('stops listening when it goes away', () => {
    const {bridge, view} = overlay();
    view.unmount();
    expect(bridge.listenerCount()).toBe(0);
  });
});
