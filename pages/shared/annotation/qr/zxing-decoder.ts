// The QR decoder: ZXing's C++ reader built for the web, which finds every code of a picture
// in one pass (a single-code reader would need the picture repainted between rounds). Its
// WebAssembly file travels with the pages, never from a network.
import { prepareZXingModule, readBarcodes } from 'zxing-wasm/reader';
import wasmUrl from 'zxing-wasm/reader/zxing_reader.wasm?url';

import type { Corner } from './qr-rules';

export interface FoundCode { text: string; topLeft: Corner; bottomRight: Corner }
export type QrDecoder = (pixels: ImageData) => Promise<FoundCode[]>;

export const MAX_CODES = 12;

let prepared = false;

export const decodeQrCodes: QrDecoder = async (pixels) => {
  if (!prepared) {
    prepareZXingModule({ overrides: { locateFile: (path: string, prefix: string) => (path.endsWith('.wasm') ? wasmUrl : prefix + path) } });
    prepared = true;
  }
  // Normal and inverted colours are both tried. The text is the code's data as it stands: the
  // reader's default names control characters ("<ESC>") in any code it takes for binary data,
  // tabs and line breaks too.
  const found = await readBarcodes(pixels, {
    formats: ['QRCode'], maxNumberOfSymbols: MAX_CODES, tryInvert: true, tryHarder: true, textMode: 'Plain',
  });
  return found
    .filter((r) => r.isValid)
    .slice(0, MAX_CODES)
    .map((r) => ({ text: r.text, topLeft: r.position.topLeft, bottomRight: r.position.bottomRight }));
};
