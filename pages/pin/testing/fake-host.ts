// A pin host for tests: records every call to the native side, the window and the shell in
// order, answers with set values, and fails the calls named in `fail`.
import type { PinHost } from '../host';
import type { PastePayload } from '../native';
import type { Size } from '../state';

export interface FakePinOptions {
  search?: string;
  label?: string;
  paste?: PastePayload;
  dpr?: number;
  inner?: Size;
  scale?: number;
  outer?: { x: number; y: number };
  card?: Size;
  cardExpanded?: boolean;
  picture?: { naturalWidth: number; naturalHeight: number };
  transparent?: boolean;
  savePath?: string | null;
  fail?: string[]; // names as recorded, e.g. 'native.close', 'pictures.load'
}

export type Recorded = [name: string, ...args: unknown[]];

export function fakePinHost(o: FakePinOptions = {}): { host: PinHost; calls: Recorded[]; named(name: string): unknown[][] } {
  const calls: Recorded[] = [];
  const fail = new Set(o.fail ?? []);
  const record = <T>(name: string, args: unknown[], value: T): Promise<T> => {
    calls.push([name, ...args]);
    return fail.has(name) ? Promise.reject(new Error(`${name} failed`)) : Promise.resolve(value);
  };
  const sync = <T>(name: string, args: unknown[], value: T): T => {
    calls.push([name, ...args]);
    if (fail.has(name)) throw new Error(`${name} failed`);
    return value;
  };
  const picture = (o.picture ?? { naturalWidth: 200, naturalHeight: 100 }) as HTMLImageElement;
  const host: PinHost = {
    native: {
      pasteContent: (label) => record('native.pasteContent', [label], o.paste ?? { kind: 'image' }),
      cardExpanded: () => record('native.cardExpanded', [], o.cardExpanded ?? false),
      setCardExpanded: (expanded) => record('native.setCardExpanded', [expanded], null),
      place: (...a) => record('native.place', a, null),
      placeAt: (...a) => record('native.placeAt', a, null),
      close: (label, baseW, baseH, x, y, v) => record('native.close', [label, baseW, baseH, x, y, { ...v }], null),
      destroy: (label) => record('native.destroy', [label], null),
      copyPicture: (...a) => record('native.copyPicture', a, null),
    },
    win: {
      label: () => record('win.label', [], o.label ?? 'pin-7'),
      scaleFactor: () => record('win.scaleFactor', [], o.scale ?? 1),
      outerPosition: () => record('win.outerPosition', [], o.outer ?? { x: 0, y: 0 }),
      setLogicalSize: (w, h) => record('win.setLogicalSize', [w, h], undefined),
      setLogicalPosition: (x, y) => record('win.setLogicalPosition', [x, y], undefined),
      startDragging: () => record('win.startDragging', [], undefined),
      close: () => record('win.close', [], undefined),
    },
    shell: {
      saveDialog: (...a) => record('shell.saveDialog', a, o.savePath === undefined ? '/tmp/p.png' : o.savePath),
      messageDialog: (...a) => record('shell.messageDialog', a, undefined),
      writeFile: (...a) => record('shell.writeFile', a, undefined),
      writeNewFile: (path, ...a) => record('shell.writeNewFile', [path, ...a], path),
    },
    t: (key, args) => (args ? `${key} ${JSON.stringify(args)}` : key),
    pictures: {
      load: (url) => record('pictures.load', [url], picture),
      hasTransparency: () => o.transparent ?? false,
      text: (text, family, dpr) => sync('pictures.text', [text, family, dpr], { dataUrl: 'data:text', width: 120, height: 45 }),
      rgba: (img) => sync('pictures.rgba', [], { data: new Uint8ClampedArray(4), width: img.naturalWidth, height: img.naturalHeight }),
      png: () => sync('pictures.png', [], new Uint8Array([137, 80])),
    },
    page: {
      search: () => o.search ?? '?id=pin-7',
      dpr: () => o.dpr ?? 1,
      innerSize: () => o.inner ?? { w: 300, h: 150 },
      fontFamily: () => 'sans-serif',
      now: () => 1000,
      paint: () => void calls.push(['page.paint']),
      measureCard: () => record('page.measureCard', [], o.card ?? { w: 221, h: 61 }),
    },
  };
  return { host, calls, named: (name) => calls.filter((c) => c[0] === name).map((c) => c.slice(1)) };
}
