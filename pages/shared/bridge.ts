// The pages' side of the command bridge: commands by name with camelCase arguments,
// answered with snake_case JSON or rejected with the native error text; events from the
// native side and from other pages.
//
// The transport is WebKit's script message handler "vantrix" with reply: a message is
// {kind, ...} and the reply is a JSON text. Tests replace the transport with setTransport().

export type Transport = (message: BridgeMessage) => Promise<string>;

export type BridgeMessage =
  | { kind: 'invoke'; cmd: string; args: Record<string, unknown> }
  | { kind: 'op'; op: string; args: Record<string, unknown> };

type Handler = (payload: unknown) => void;

interface WebKitWindow {
  webkit?: { messageHandlers?: { vantrix?: { postMessage(m: unknown): Promise<unknown> } } };
  __vantrixEvent?: (name: string, payloadJson: string) => void;
}

const listeners = new Map<string, Set<Handler>>();

function nativeTransport(message: BridgeMessage): Promise<string> {
  const handler = (window as unknown as WebKitWindow).webkit?.messageHandlers?.vantrix;
  if (!handler) return Promise.reject(new Error('bridge unavailable'));
  return handler.postMessage(message).then((reply) => String(reply));
}

let transport: Transport = nativeTransport;

export function setTransport(t: Transport | null): void {
  transport = t ?? nativeTransport;
}

// Rejections carry the native error text as the Error's message.
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  let reply: string;
  try {
    reply = await transport({ kind: 'invoke', cmd, args });
  } catch (e) {
    throw e instanceof Error ? e : new Error(String(e));
  }
  return (reply === '' ? null : JSON.parse(reply)) as T;
}

// A page-side operation of the shell (window, event and file operations).
export async function op<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const reply = await transport({ kind: 'op', op: name, args });
  return (reply === '' ? null : JSON.parse(reply)) as T;
}

export function listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  set.add(handler as Handler);
  return () => set!.delete(handler as Handler);
}

// Sends an event to every open page, this one included.
export function emitAll(event: string, payload: unknown = null): Promise<void> {
  return op<void>('event.emit', { event, payload });
}

// Delivery entry for events; the native side calls it with the payload as JSON text.
export function deliver(name: string, payloadJson: string): void {
  const set = listeners.get(name);
  if (!set) return;
  const payload = payloadJson === '' ? null : JSON.parse(payloadJson);
  for (const h of [...set]) {
    try {
      h(payload);
    } catch (e) {
      console.error(`listener of ${name} failed`, e);
    }
  }
}

if (typeof window !== 'undefined') {
  (window as unknown as WebKitWindow).__vantrixEvent = deliver;
}
