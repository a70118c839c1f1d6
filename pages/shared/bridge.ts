// The pages' side of the command bridge: commands by name with camelCase arguments,
// answered with snake_case JSON or rejected with the native error text; events from the
// native side and from other pages.
//
// Transports:
// - JSON calls and shell operations go through WebKit's script message handler "vantrix"
//   with reply: a message is {kind, ...} and the reply is a JSON text (a rejection carries
//   the native error text as the Error's message).
// - Raw-body calls (a byte array instead of an argument object) are POSTed to
//   "vantrix-ipc://localhost/<command>" with their headers, because bulk pixels must not
//   travel as JSON text; so are the shell's file writes of pictures (`rawOp`). The answer is the JSON text (200) or the error text (any other).
//   A body past RAW_PIECE_BYTES goes as several such requests (`sendRaw`); each but the
//   last is answered 202 with nothing.
// Tests replace either transport with setTransport() / setRawTransport().
//
// Command and operation names, and each command's argument keys, come typed from the native
// tables (generated/commands.ts), so a page that names something the native side does not
// have fails the type check.
import type { CommandArgs, CommandName, PageOpName, RawPageOpName } from './generated/commands';

export type Transport = (message: BridgeMessage) => Promise<string>;
export type RawTransport = (cmd: string, body: Uint8Array, headers: Record<string, string>) => Promise<string>;

export type BridgeMessage =
  | { kind: 'invoke'; cmd: string; args: Record<string, unknown> }
  | { kind: 'op'; op: string; args: Record<string, unknown> };

export type RawBody = Uint8Array | Uint8ClampedArray | ArrayBuffer;

// A command without arguments, or with optional ones only, may be called without an object.
type ArgsOf<K extends CommandName> = Record<string, never> extends CommandArgs[K] ? [args?: CommandArgs[K]] : [args: CommandArgs[K]];

// The name and arguments of one command call, checked together.
export type CommandInvocation = { [K in CommandName]: [cmd: K, ...args: ArgsOf<K>] }[CommandName];

// A raw-body call: the bytes instead of the argument object, and their headers.
export type RawInvocation = [cmd: CommandName, body: RawBody, headers?: Record<string, string>];

type Handler = (payload: unknown) => void;

interface BridgeApi {
  invoke: typeof invoke;
  op: typeof op;
  listen: typeof listen;
  emitAll: typeof emitAll;
}

interface WebKitWindow {
  webkit?: { messageHandlers?: { vantrix?: { postMessage(m: unknown): Promise<unknown> } } };
  __vantrixEvent?: (name: string, payloadJson: string) => void;
  __vantrixBridge?: BridgeApi;
}

const RAW_ENDPOINT = 'vantrix-ipc://localhost/';

// A body longer than this goes as pieces of this size, one request each, with an upload id,
// the piece's offset and the whole length: the shell's main thread takes a request body in
// one go, and a picture of tens of megabytes would freeze every window meanwhile.
export const RAW_PIECE_BYTES = 256 * 1024;
export const UPLOAD_ID_HEADER = 'x-upload-id';
export const UPLOAD_OFFSET_HEADER = 'x-upload-offset';
export const UPLOAD_TOTAL_HEADER = 'x-upload-total';

let uploadCount = 0;

function newUploadId(): string {
  uploadCount += 1;
  return `${Date.now().toString(36)}-${uploadCount}-${Math.random().toString(36).slice(2, 10)}`;
}

// Sends one raw body, in pieces when it is big; the answer is the one of the request that
// completed it (the others answer with nothing). A piece refused ends the sending.
async function sendRaw(cmd: string, body: Uint8Array, headers: Record<string, string>): Promise<string> {
  if (body.byteLength <= RAW_PIECE_BYTES) return rawTransport(cmd, body, headers);
  const id = newUploadId();
  const total = String(body.byteLength);
  let reply = '';
  for (let offset = 0; offset < body.byteLength; offset += RAW_PIECE_BYTES) {
    const piece = body.subarray(offset, Math.min(body.byteLength, offset + RAW_PIECE_BYTES));
    reply = await rawTransport(cmd, piece, {
      ...headers,
      [UPLOAD_ID_HEADER]: id,
      [UPLOAD_OFFSET_HEADER]: String(offset),
      [UPLOAD_TOTAL_HEADER]: total,
    });
  }
  return reply;
}

const listeners = new Map<string, Set<Handler>>();

function nativeTransport(message: BridgeMessage): Promise<string> {
  const handler = (window as unknown as WebKitWindow).webkit?.messageHandlers?.vantrix;
  if (!handler) return Promise.reject(new Error('bridge unavailable'));
  return handler.postMessage(message).then((reply) => String(reply));
}

async function nativeRawTransport(cmd: string, body: Uint8Array, headers: Record<string, string>): Promise<string> {
  const response = await fetch(RAW_ENDPOINT + encodeURIComponent(cmd), { method: 'POST', headers, body: body as Uint8Array<ArrayBuffer> });
  const text = await response.text();
  if (!response.ok) throw new Error(text);
  return text;
}

let transport: Transport = nativeTransport;
let rawTransport: RawTransport = nativeRawTransport;

export function setTransport(t: Transport | null): void {
  transport = t ?? nativeTransport;
}

export function setRawTransport(t: RawTransport | null): void {
  rawTransport = t ?? nativeRawTransport;
}

function isRawBody(args: unknown): args is RawBody {
  return args instanceof Uint8Array || args instanceof Uint8ClampedArray || args instanceof ArrayBuffer;
}

function asBytes(body: RawBody): Uint8Array {
  if (body instanceof ArrayBuffer) return new Uint8Array(body);
  return new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
}

function parseReply<T>(reply: string): T {
  return (reply === '' ? null : JSON.parse(reply)) as T;
}

// Calls a command. `args` is the camelCase argument object, or the raw bytes of a raw-body
// command ("set_clipboard_image_raw" and "encode_webp" with their "x-img-w"/"x-img-h" headers,
// "save_pending_capture"). Rejections carry the native error text as the Error's message.
export async function invoke<T = unknown>(...call: CommandInvocation | RawInvocation): Promise<T> {
  const [cmd, args = {}, headers = {}] = call as [CommandName, Record<string, unknown> | RawBody | undefined, Record<string, string>?];
  let reply: string;
  try {
    reply = isRawBody(args)
      ? await sendRaw(cmd, asBytes(args), headers)
      : await transport({ kind: 'invoke', cmd, args });
  } catch (e) {
    throw e instanceof Error ? e : new Error(String(e));
  }
  return parseReply<T>(reply);
}

// A page-side operation of the shell (window and event operations).
export async function op<T = unknown>(name: PageOpName, args: Record<string, unknown> = {}): Promise<T> {
  const reply = await transport({ kind: 'op', op: name, args });
  return parseReply<T>(reply);
}

// A page-side operation whose bytes go as a raw body ("fs.writeFile", "fs.writeNewFile"
// with the path in "x-path"), on the same transport as raw-body commands.
export async function rawOp<T = unknown>(name: RawPageOpName, body: RawBody, headers: Record<string, string> = {}): Promise<T> {
  let reply: string;
  try {
    reply = await sendRaw(name, asBytes(body), headers);
  } catch (e) {
    throw e instanceof Error ? e : new Error(String(e));
  }
  return parseReply<T>(reply);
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
  const w = window as unknown as WebKitWindow;
  w.__vantrixEvent = deliver;
  // End-to-end runs drive the pages through WebDriver, which has no access to modules.
  if (typeof navigator !== 'undefined' && navigator.webdriver) {
    w.__vantrixBridge = { invoke, op, listen, emitAll };
  }
}
