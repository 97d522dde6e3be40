import {CommandError, TIMEOUT_TEXT, type Bridge, type InvokeArgs} from '../bridge';
import type {CommandName, EventName, Events, FailureKind, ReplyOf} from '../bridge_map';
import type {PlatformInfo, Settings, SpeedEstimates, Stats, StatusReply} from '../types';

type Answer = (args: Record<string, unknown>) => unknown;

// A bridge whose commands answer from a table (a value, a thrown error text, or a promise
// the test settles) and whose events the test sends. Time-outs run as the real bridge's do.
export class FakeBridge implements Bridge {
  readonly calls: {name: CommandName; args: Record<string, unknown>}[] = [];
  readonly #answers = new Map<CommandName, Answer>();
  readonly #listeners = new Map<string, Set<(payload: unknown) => void>>();

  constructor(readonly label = 'main') {}

  answer(name: CommandName, answer: Answer): this {
    this.#answers.set(name, answer);
    return this;
  }

  refuse(name: CommandName, text: string, kind: FailureKind = 'failed'): this {
    return this.answer(name, () => {
      throw new CommandError(kind, text);
    });
  }

  // A command that stays unanswered until the test resolves it.
  hold(name: CommandName): {resolve: (value: unknown) => void} {
    const held = {resolve: (_value: unknown) => {}};
    this.answer(name, () => new Promise((resolve) => (held.resolve = resolve)));
    return held;
  }

  callsOf(name: CommandName): Record<string, unknown>[] {
    return this.calls.filter((call) => call.name === name).map((call) => call.args);
  }

  invoke<Name extends CommandName>(name: Name, ...[args = {}, options]: InvokeArgs<Name>): Promise<ReplyOf<Name>> {
    this.calls.push({name, args});
    const reply = this.#reply(name, args) as Promise<ReplyOf<Name>>;
    if (options?.timeoutMs === undefined)
      return reply;
    const timeoutMs = options.timeoutMs;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timeout = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new Error(TIMEOUT_TEXT)), timeoutMs);
    });
    return Promise.race([reply, timeout]).finally(() => clearTimeout(timer));
  }

  #reply(name: CommandName, args: Record<string, unknown>): Promise<unknown> {
    const answer = this.#answers.get(name);
    if (!answer)
      return Promise.reject(new CommandError('failed', `unknown command ${name}`));
    try {
      return Promise.resolve(answer(args));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  listen<Name extends EventName>(name: Name, callback: (payload: Events[Name]) => void): () => void {
    let callbacks = this.#listeners.get(name);
    if (!callbacks)
      this.#listeners.set(name, (callbacks = new Set()));
    const entry = callback as (payload: unknown) => void;
    callbacks.add(entry);
    return () => {
      callbacks.delete(entry);
    };
  }

  emit(name: EventName, payload: unknown): void {
    for (const callback of [...(this.#listeners.get(name) ?? [])])
      callback(payload);
  }

  listenerCount(): number {
    return [...this.#listeners.values()].reduce((sum, set) => sum + set.size, 0);
  }
}

export const PLATFORM: PlatformInfo = {
  os: 'Linux',
  gpu_backend: 'Vulkan',
  gpu_device: 'AMD Radeon 780M',
  version: '0.3.2',
  hotkeys: [
    {id: 'fn_space', label: 'Fn + mellomrom'},
    {id: 'right_option', label: 'Høyre Option'},
  ],
  languages: [{id: 'no', label: 'Norsk bokmål'}],
  models: [
    {id: 'large', label: 'Large (1,1 GB, best)'},
    {id: 'medium', label: 'Medium (530 MB)'},
    {id: 'small', label: 'Small (175 MB, rask)'},
  ],
  formatters: [{id: 'rules', label: 'Regler: tegnsetting og fyllord'}],
  hotkey_hint: 'Et hint.',
  hotkey_trigger: null,
};

export const SETTINGS: Settings = {
  hotkey: 'fn_space',
  language: 'no',
  model: 'large',
  formatter: 'rules',
  vocabulary: '',
  use_gpu: true,
  play_sounds: true,
  paste_enabled: true,
  restore_clipboard: true,
  onboarded: true,
};

export const STATS: Stats = {dictations: 2, words: 14, audio_seconds: 9.5, days: {'2026-12-15': {words: 14}}};

// A machine whose graphics card makes even Large quick, and whose processor makes it slow.
export const SPEED_ESTIMATES: SpeedEstimates = {
  graphics_slower: false,
  models: [
    {id: 'large', processor_ms: 52400, graphics_ms: 2600},
    {id: 'medium', processor_ms: 21000, graphics_ms: 1400},
    {id: 'small', processor_ms: 4800, graphics_ms: 700},
  ],
};

// A bridge that answers the seven start-up requests as a running core would, one that has
// not yet measured how fast the machine transcribes.
export function runningCore(reply: StatusReply = {status: {kind: 'idle'}, hotkey_error: null}): FakeBridge {
  return new FakeBridge()
      .answer('get_platform', () => PLATFORM)
      .answer('get_settings', () => SETTINGS)
      .answer('get_stats', () => STATS)
      .answer('get_permissions', () => ({accessibility: true}))
      .answer('get_history', () => [])
      .answer('get_status', () => reply)
      .answer('get_speed_estimates', () => null)
      .answer('save_settings', () => null)
      .answer('retry_setup', () => null);
}
