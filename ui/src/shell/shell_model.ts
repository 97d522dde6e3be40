import {errorText, type Bridge, type CallOptions} from '../bridge';
import {isPageId, type PageId} from '../page_list';
import {Store} from '../store';
import type {HistoryEntry, PlatformInfo, Settings, SpeedEstimates, Stats, Status} from '../types';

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
  // How long each speech model makes the user wait here: null until the core has measured.
  speedEstimates: SpeedEstimates | null;
  loadError: string | null;
}

// Each request of a load attempt, and of the polls, gives up after this; an answer that
// comes later is dropped, so that a core that stopped answering leaves no calls behind.
const REQUEST_TIMEOUT: CallOptions = {timeoutMs: 4000};
const LOAD_RETRY_DELAY_MS = 250;
export const LOAD_GIVE_UP_AFTER_MS = 15000;
const POLL_INTERVAL_MS = 2000;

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
    speedEstimates: null,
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

// The main window's data: loaded at start, kept fresh from events and polling, and the one
// place where settings are saved. Once stopped (the view went away) it changes nothing.
export class ShellModel extends Store<ShellState> {
  readonly #stopped = new AbortController();

  constructor(private readonly bridge: Bridge) {
    super(initialState());
  }

  // Starts loading and keeping fresh; the returned function stops both.
  start(): () => void {
    void this.#load();
    const stopKeepingFresh = this.#keepFresh();
    return () => {
      this.freeze();
      this.#stopped.abort();
      stopKeepingFresh();
    };
  }

  showPage(page: PageId): void {
    this.update({page});
  }

  // Asks the core for the history again, as after it was cleared.
  reloadHistory(): void {
    this.#refreshHistory().catch(() => {});
  }

  // Merges `changes` over the settings, shows the result at once and saves the whole
  // record. When the core refuses it, the settings are read again, so that the window
  // shows what is stored, and the refusal is passed on for the page to tell.
  async saveSettings(changes: Partial<Settings>): Promise<void> {
    const current = this.state.settings;
    if (!current || this.frozen)
      return;
    const settings = {...current, ...changes};
    this.update({settings});
    try {
      await this.bridge.invoke('save_settings', {settings});
    } catch (error) {
      console.error('save_settings failed:', errorText(error));
      await this.#refreshSettings().catch(() => {});
      throw error;
    }
  }

  // Retries the seven requests until one attempt has them all, for at most 15 s.
  async #load(): Promise<void> {
    const signal = this.#stopped.signal;
    const started = Date.now();
    for (;;) {
      try {
        await this.#loadEverything();
        this.update({loadError: null});
        return;
      } catch (error) {
        if (signal.aborted)
          return;
        if (Date.now() - started > LOAD_GIVE_UP_AFTER_MS) {
          this.update({loadError: errorText(error)});
          return;
        }
        await sleep(LOAD_RETRY_DELAY_MS, signal);
      }
    }
  }

  // One attempt: each reply is stored as it comes.
  #loadEverything(): Promise<unknown> {
    return Promise.all([
      this.#refreshPlatform(),
      this.#refreshSettings(),
      this.#refreshStats(),
      this.#refreshPermissions(),
      this.#refreshHistory(),
      this.#refreshStatus(),
      this.#refreshSpeedEstimates(),
    ]);
  }

  #keepFresh(): () => void {
    const ignoreFailure = (refresh: Promise<void>) => refresh.catch(() => {});
    const unlisteners = [
      this.bridge.listen('status', (status) => {
        this.update({status});
        void ignoreFailure(this.#refreshStatus());
      }),
      this.bridge.listen('history', () => ignoreFailure(this.#refreshHistory())),
      this.bridge.listen('stats', () => ignoreFailure(this.#refreshStats())),
      // The desktop assigned the hotkey's keys, or assigned others.
      this.bridge.listen('platform', () => ignoreFailure(this.#refreshPlatform())),
      this.bridge.listen(
          'permissions', (permissions) => this.update({accessibility: permissions.accessibility})),
      this.bridge.listen('speed_estimates', (speedEstimates) => this.update({speedEstimates})),
      // Like get_settings' reply, the whole current record: whichever of the two comes last
      // is kept, and the next save sends it back with its one change.
      this.bridge.listen('settings', (settings) => this.update({settings})),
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

  #refreshPlatform(): Promise<void> {
    return this.bridge.invoke('get_platform', {}, REQUEST_TIMEOUT).then((platform) => this.update({platform}));
  }

  #refreshSettings(): Promise<void> {
    return this.bridge.invoke('get_settings', {}, REQUEST_TIMEOUT).then((settings) => this.update({settings}));
  }

  #refreshStatus(): Promise<void> {
    return this.bridge.invoke('get_status', {}, REQUEST_TIMEOUT).then(
        (reply) => this.update({status: reply.status, hotkeyError: reply.hotkey_error}));
  }

  #refreshPermissions(): Promise<void> {
    return this.bridge.invoke('get_permissions', {}, REQUEST_TIMEOUT)
        .then((permissions) => this.update({accessibility: permissions.accessibility}));
  }

  #refreshHistory(): Promise<void> {
    return this.bridge.invoke('get_history', {}, REQUEST_TIMEOUT).then((history) => this.update({history}));
  }

  #refreshStats(): Promise<void> {
    return this.bridge.invoke('get_stats', {}, REQUEST_TIMEOUT).then((stats) => this.update({stats}));
  }

  #refreshSpeedEstimates(): Promise<void> {
    return this.bridge.invoke('get_speed_estimates', {}, REQUEST_TIMEOUT)
        .then((speedEstimates) => this.update({speedEstimates}));
  }
}
