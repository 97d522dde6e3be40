import {errorText, type Bridge, type Unlisten} from '../bridge';
import {isPageId, type PageId} from '../pages';
import type {HistoryEntry, Permissions, PlatformInfo, Settings, Stats, Status, StatusReply} from '../types';

// Everything the main window shows; it lives only in the page.
export interface ShellState {
  page: PageId;
  platform: PlatformInfo | null;
  settings: Settings | null;
  status: Status;
  hotkeyError: string | null;
  // Accessibility access: null until the core has said.
  accessibility: boolean | null;
  history: HistoryEntry[];
  stats: Stats;
  loadError: string | null;
}

export const LOAD_ATTEMPT_TIMEOUT_MS = 4000;
export const LOAD_RETRY_DELAY_MS = 250;
export const LOAD_GIVE_UP_AFTER_MS = 15000;
export const POLL_INTERVAL_MS = 2000;
const TIMEOUT_TEXT = 'tidsavbrudd';

function initialState(): ShellState {
  return {
    page: 'overview',
    platform: null,
    settings: null,
    status: {kind: 'loading'},
    hotkeyError: null,
    accessibility: null,
    history: [],
    stats: {dictations: 0, words: 0, audio_seconds: 0, days: {}},
    loadError: null,
  };
}

// Resolves after `ms`, or never once `signal` is aborted.
function sleep(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    const cancel = () => clearTimeout(timer);
    const timer = setTimeout(() => {
      signal.removeEventListener('abort', cancel);
      resolve();
    }, ms);
    signal.addEventListener('abort', cancel, {once: true});
  });
}

// `work`, failed with "tidsavbrudd" unless it settles within `ms`.
function withTimeout<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(TIMEOUT_TEXT)), ms);
  });
  return Promise.race([work, timeout]).finally(() => clearTimeout(timer));
}

// The main window's data: loaded at start, kept fresh from events and polling, and the one
// place where settings are saved. Once stopped (the view went away) it changes nothing.
export class ShellModel {
  #state = initialState();
  readonly #listeners = new Set<() => void>();
  readonly #stopped = new AbortController();

  constructor(private readonly bridge: Bridge) {}

  get state(): ShellState {
    return this.#state;
  }

  subscribe(listener: () => void): Unlisten {
    this.#listeners.add(listener);
    return () => {
      this.#listeners.delete(listener);
    };
  }

  // Starts loading and keeping fresh; the returned function stops both.
  start(): () => void {
    void this.#load();
    const stopKeepingFresh = this.#keepFresh();
    return () => {
      this.#stopped.abort();
      stopKeepingFresh();
    };
  }

  showPage(page: PageId): void {
    this.#set({page});
  }

  // Merges `changes` over the settings, shows the result at once and saves the whole
  // record. A failed save is not rolled back.
  saveSettings(changes: Partial<Settings>): void {
    const current = this.#state.settings;
    if (!current || this.#stopped.signal.aborted)
      return;
    const settings = {...current, ...changes};
    this.#set({settings});
    this.bridge.invoke('save_settings', {settings})
        .catch((error: unknown) => console.error('save_settings failed:', errorText(error)));
  }

  // Retries the six requests until one attempt has them all, for at most 15 s.
  async #load(): Promise<void> {
    const signal = this.#stopped.signal;
    const started = Date.now();
    for (;;) {
      try {
        await withTimeout(this.#loadEverything(), LOAD_ATTEMPT_TIMEOUT_MS);
        this.#set({loadError: null});
        return;
      } catch (error) {
        if (signal.aborted)
          return;
        if (Date.now() - started > LOAD_GIVE_UP_AFTER_MS) {
          this.#set({loadError: errorText(error)});
          return;
        }
        await sleep(LOAD_RETRY_DELAY_MS, signal);
      }
    }
  }

  // One attempt: each reply is stored as it comes, even after the attempt timed out.
  #loadEverything(): Promise<unknown> {
    return Promise.all([
      this.bridge.invoke<PlatformInfo>('get_platform').then((platform) => this.#set({platform})),
      this.bridge.invoke<Settings>('get_settings').then((settings) => this.#set({settings})),
      this.#refreshStats(),
      this.#refreshPermissions(),
      this.#refreshHistory(),
      this.#refreshStatus(),
    ]);
  }

  #keepFresh(): () => void {
    const ignoreFailure = (refresh: Promise<void>) => refresh.catch(() => {});
    const unlisteners = [
      this.bridge.listen<Status>('status', (status) => {
        this.#set({status});
        void ignoreFailure(this.#refreshStatus());
      }),
      this.bridge.listen('history', () => ignoreFailure(this.#refreshHistory())),
      this.bridge.listen('stats', () => ignoreFailure(this.#refreshStats())),
      this.bridge.listen<Permissions>(
          'permissions', (permissions) => this.#set({accessibility: permissions.accessibility})),
      this.bridge.listen('navigate', (page) => {
        if (isPageId(page))
          this.showPage(page);
      }),
    ];
    // Polling is how a hotkey error and Accessibility access granted elsewhere reach the
    // window: no event announces either.
    const poll = setInterval(() => {
      void ignoreFailure(this.#refreshPermissions());
      void ignoreFailure(this.#refreshStatus());
    }, POLL_INTERVAL_MS);
    return () => {
      for (const unlisten of unlisteners)
        unlisten();
      clearInterval(poll);
    };
  }

  #refreshStatus(): Promise<void> {
    return this.bridge.invoke<StatusReply>('get_status').then(
        (reply) => this.#set({status: reply.status, hotkeyError: reply.hotkey_error}));
  }

  #refreshPermissions(): Promise<void> {
    return this.bridge.invoke<Permissions>('get_permissions')
        .then((permissions) => this.#set({accessibility: permissions.accessibility}));
  }

  #refreshHistory(): Promise<void> {
    return this.bridge.invoke<HistoryEntry[]>('get_history').then((history) => this.#set({history}));
  }

  #refreshStats(): Promise<void> {
    return this.bridge.invoke<Stats>('get_stats').then((stats) => this.#set({stats}));
  }

  #set(changes: Partial<ShellState>): void {
    if (this.#stopped.signal.aborted)
      return;
    this.#state = {...this.#state, ...changes};
    for (const listener of [...this.#listeners])
      listener();
  }
}
