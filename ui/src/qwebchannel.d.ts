// Qt's QWebChannel client (qwebchannel.js, served by the app beside the page) and the one
// object the app registers on it.

interface QtSignal<Args extends unknown[]> {
  connect(callback: (...args: Args) => void): void;
}

interface QtBridgeObject {
  readonly label: string;
  call(id: string, name: string, argsJson: string): void;
  reply: QtSignal<[id: string, ok: boolean, json: string]>;
  event: QtSignal<[name: string, payloadJson: string]>;
}

declare class QWebChannel {
  constructor(transport: unknown, ready: (channel: {objects: Record<string, unknown>}) => void);
}

declare const qt: {webChannelTransport: unknown} | undefined;
