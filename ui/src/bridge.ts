// The page's only way to the core: named commands answered with JSON, and named events.
// JSON travels as text so that the core's key order survives.
import {
  isFailureKind,
  type ArgsOf,
  type CommandName,
  type EventName,
  type Events,
  type FailureKind,
  type NoArgs,
  type ReplyOf,
} from './bridge_map';

export type Unlisten = () => void;

export interface CallOptions {
  // The call fails with TIMEOUT_TEXT once this much time has passed without an answer; an
  // answer after that is dropped. Without it, the call waits as long as the core takes.
  timeoutMs?: number;
}

// A command without arguments may leave them out.
export type InvokeArgs<Name extends CommandName> = ArgsOf<Name> extends NoArgs
  ? [args?: ArgsOf<Name>, options?: CallOptions]
  : [args: ArgsOf<Name>, options?: CallOptions];

export interface Bridge {
  // The window this page is shown in: "main" or "overlay".
  readonly label: string;
  invoke<Name extends CommandName>(name: Name, ...rest: InvokeArgs<Name>): Promise<ReplyOf<Name>>;
  listen<Name extends EventName>(name: Name, callback: (payload: Events[Name]) => void): Unlisten;
}

export const TIMEOUT_TEXT = 'tidsavbrudd';

// A command's refusal: the core's error text as its message, and what kind of failure it is.
export class CommandError extends Error {
  override name = 'CommandError';

  constructor(readonly kind: FailureKind, message: string) {
    super(message);
  }
}

function parse(json: string): unknown {
  return json === '' ? null : JSON.parse(json);
}

// A refusal as the core sends it, {kind, message}; anything else is an unknown failure.
function refusal(value: unknown): CommandError {
  if (typeof value === 'object' && value !== null && 'message' in value && typeof value.message === 'string') {
    const kind = 'kind' in value && isFailureKind(value.kind) ? value.kind : 'failed';
    return new CommandError(kind, value.message);
  }
  return new CommandError('failed', typeof value === 'string' ? value : JSON.stringify(value));
}

interface Pending {
  resolve(value: unknown): void;
  reject(error: Error): void;
}

export interface ChannelBridge extends Bridge {
  // The calls still waiting for their answer.
  readonly pendingCalls: number;
}

// Turns the app's QWebChannel object into promises and subscriptions.
export function bridgeOver(object: QtBridgeObject): ChannelBridge {
  let lastId = 0;
  const pending = new Map<string, Pending>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();

  object.reply.connect((id, ok, json) => {
    const call = pending.get(id);
    if (!call)
      return;
    pending.delete(id);
    let value: unknown;
    try {
      value = parse(json);
    } catch (error) {
      call.reject(new Error(`unreadable reply: ${String(error)}`));
      return;
    }
    if (ok)
      call.resolve(value);
    else
      call.reject(refusal(value));
  });

  object.event.connect((name, json) => {
    const callbacks = listeners.get(name);
    if (!callbacks?.size)
      return;
    let payload: unknown;
    try {
      payload = parse(json);
    } catch (error) {
      console.error(`unreadable ${name} event:`, error);
      return;
    }
    // A copy: a callback may unsubscribe itself or others while the event is delivered.
    for (const callback of [...callbacks]) {
      try {
        callback(payload);
      } catch (error) {
        console.error(`${name} listener failed:`, error);
      }
    }
  });

  return {
    label: object.label,
    get pendingCalls() {
      return pending.size;
    },
    invoke<Name extends CommandName>(name: Name, ...[args, options]: InvokeArgs<Name>) {
      return new Promise<ReplyOf<Name>>((resolve, reject) => {
        const id = String(++lastId);
        let timer: ReturnType<typeof setTimeout> | undefined;
        if (options?.timeoutMs !== undefined) {
          timer = setTimeout(() => {
            pending.delete(id);
            reject(new Error(TIMEOUT_TEXT));
          }, options.timeoutMs);
        }
        pending.set(id, {
          resolve: (value) => {
            clearTimeout(timer);
            resolve(value as ReplyOf<Name>);
          },
          reject: (error) => {
            clearTimeout(timer);
            reject(error);
          },
        });
        object.call(id, name, JSON.stringify(args ?? {}));
      });
    },
    listen<Name extends EventName>(name: Name, callback: (payload: Events[Name]) => void) {
      let callbacks = listeners.get(name);
      if (!callbacks)
        listeners.set(name, (callbacks = new Set()));
      const entry = callback as (payload: unknown) => void;
      callbacks.add(entry);
      return () => {
        callbacks.delete(entry);
      };
    },
  };
}

// Connects to the app's `bridge` object over Qt's web channel.
export function connectBridge(): Promise<Bridge> {
  return new Promise((resolve, reject) => {
    if (typeof qt === 'undefined' || typeof QWebChannel === 'undefined') {
      reject(new Error('no Qt web channel: the page runs outside Vorla'));
      return;
    }
    new QWebChannel(qt.webChannelTransport, (channel) => {
      const object = channel.objects['bridge'] as QtBridgeObject | undefined;
      if (object)
        resolve(bridgeOver(object));
      else
        reject(new Error('the web channel has no bridge object'));
    });
  });
}

// The error text that the window shows for a failed command or a failed load.
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
