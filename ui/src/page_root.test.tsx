import {afterEach, beforeEach, describe, expect, it, vi} from 'vitest';

import type {Bridge} from './bridge';
import {PageRoot} from './page_root';
import {FakeBridge, runningCore} from './testing/fake_bridge';
import {mount, settle, texts} from './testing/render';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

const FAILED = ['Vorla svarer ikke.',
                'Innstillingene kunne ikke hentes fra appen. Start Vorla på nytt, eller last vinduet på nytt.',
                'Last på nytt'];

describe('the page before the bridge', () => {
  it('waits with the startup view for a bridge that never connects, then gives up', async () => {
    const {root} = mount(<PageRoot connect={() => new Promise<Bridge>(() => {})} />);
    expect(root.textContent).toBe('Starter Vorla…');
    await settle(14999);
    expect(root.textContent).toBe('Starter Vorla…');
    await settle(1);
    expect(texts(root, '.startup > *')).toEqual([...FAILED, 'tidsavbrudd']);
  });

  it('shows why the bridge could not connect', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const {root} = mount(<PageRoot connect={() => Promise.reject(new Error('the web channel has no bridge object'))} />);
    await settle();
    expect(texts(root, '.startup > *')).toEqual([...FAILED, 'the web channel has no bridge object']);
  });

  it.each([
    ['main', '.startup, .shell'],
    ['overlay', '.pill'],
  ])('shows the %s window once the bridge is there', async (label, selector) => {
    const bridge = label === 'main' ? runningCore() : new FakeBridge(label);
    const connected = vi.fn();
    const {root} = mount(<PageRoot connect={() => Promise.resolve(bridge)} onConnected={connected} />);
    await settle();
    expect(connected).toHaveBeenCalledWith(bridge);
    expect(root.querySelector(selector)).not.toBeNull();
  });
});
