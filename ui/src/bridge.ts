// The page's only way to the core: named commands answered with JSON, and named events.
// JSON travels as text so that the core's key order survives.

export type Unlisten = () => void;

export interface Bridge {
  // The window this page is shown in: "main" or "overlay".
  readonly label: string;
  invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(name: string, callback: (payload: T) => void): Unlisten;
}

// A command's refusal, carrying the core's error text as its message.
export class CommandError extends Error {
  override name = 'CommandError';
}

function parse(json: string): unknown {
  return json === '' ? null : JSON.parse(json);
}

interface Pending {
  resolve(value: unknown): void;
  reject(error: Error): void;
}

// Turns the app's QWebChannel object into promises and subscriptions.
export function bridgeOver(object: QtBridgeObject): Bridge {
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
      call.reject(new CommandError(typeof value === 'string' ? value : JSON.stringify(value)));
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
    invoke<T>(name: string, args: Record<string, unknown> = {}) {
      return new Promise<T>((resolve, reject) => {
        const id = String(++lastId);
        pending.set(id, {resolve: resolve as (value: unknown) => void, reject});
        object.call(id, name, JSON.stringify(args));
      });
    },
    listen<T>(name: string, callback: (payload: T) => void) {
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
