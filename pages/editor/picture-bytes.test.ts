import { describe, expect, it } from 'vitest';

import { holdsWholeFile, mimeOf } from './picture-bytes';

const bytes = (...parts: Array<number[] | string>) =>
  Uint8Array.from(parts.flatMap((p) => (typeof p === 'string' ? [...p].map((c) => c.charCodeAt(0)) : p)));
const u32be = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const u32le = (n: number) => u32be(n).reverse();
const chunk = (type: string, length: number) => bytes(u32be(length), type, new Array(length + 4).fill(7));

const PNG = bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], [...chunk('IHDR', 13), ...chunk('IDAT', 40), ...chunk('IEND', 0)]);
// A thumbnail in its own segment carries a scan and an end marker of its own before the picture's.
const THUMB = [0xff, 0xd8, 0xff, 0xda, 1, 2, 0xff, 0xd9];
const JPEG = bytes([0xff, 0xd8, 0xff, 0xe1, 0, 10], THUMB, [0xff, 0xda, 0, 4, 1, 2, 0xff, 0x00, 3, 0xff, 0xd0, 4, 0xff, 0xd9]);
const WEBP = bytes('RIFF', u32le(12), 'WEBPVP8 ', [1, 2, 3, 4]);
const u16le = (n: number) => [n & 255, (n >>> 8) & 255];
const cut = (b: Uint8Array, drop: number) => b.subarray(0, b.length - drop);

// A BMP of `bits` per pixel: the file header, an info header of `headerSize` bytes (12 is the
// OS/2 one), a palette, and the rows, each padded to four bytes; compressed data has `data`'s
// length instead and the file header alone tells where it ends.
function bmp(bits: number, width: number, height: number, opts: { headerSize?: number; compression?: number; data?: number } = {}) {
  const headerSize = opts.headerSize ?? 40;
  const palette = bits <= 8 ? (headerSize === 12 ? 3 : 4) << bits : 0;
  const pixelsAt = 14 + headerSize + palette;
  const pixels = opts.data ?? Math.floor((bits * width + 31) / 32) * 4 * Math.abs(height);
  const info = headerSize === 12
    ? [...u32le(12), ...u16le(width), ...u16le(height), ...u16le(1), ...u16le(bits)]
    : [...u32le(headerSize), ...u32le(width), ...u32le(height), ...u16le(1), ...u16le(bits), ...u32le(opts.compression ?? 0),
      ...new Array(headerSize - 20).fill(0)];
  return bytes('BM', u32le(pixelsAt + pixels), [0, 0, 0, 0], u32le(pixelsAt), info, new Array(palette + pixels).fill(9));
}
const BMP24 = bmp(24, 200, 100);

// A GIF: the screen descriptor with a global table of 4 colours, a graphic control extension
// and `pictures` pictures of two data sub-blocks each, then the trailer.
const gifPicture = [0x21, 0xf9, 4, 0, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 8, 0, 8, 0, 0, 2, 3, 1, 2, 3, 2, 4, 5, 0];
const gif = (pictures: number, trailer = true) =>
  bytes('GIF89a', [8, 0, 8, 0, 0x81, 0, 0], new Array(12).fill(5), ...new Array(pictures).fill(gifPicture), trailer ? [0x3b] : []);
const GIF = gif(1);

describe('picture bytes', () => {
  it('tells the format by its first bytes', () => {
    expect([PNG, JPEG, WEBP, bytes('GIF89a'), bytes('BM'), bytes('<svg')].map(mimeOf)).toEqual([
      'image/png', 'image/jpeg', 'image/webp', 'image/gif', 'image/bmp', 'application/octet-stream',
    ]);
  });

  it.each<[string, Uint8Array, boolean]>([
    ['a whole PNG', PNG, true],
    ['a PNG with bytes after its end', bytes([...PNG], [0, 0]), true],
    ['a PNG cut inside a chunk', cut(PNG, 20), false],
    ['a PNG cut before its closing chunk', cut(PNG, 12), false],
    ['a PNG cut inside its closing chunk', cut(PNG, 2), false],
    ['a PNG header alone', PNG.subarray(0, 8), false],
    ['a whole JPEG', JPEG, true],
    ['a JPEG with bytes after its end', bytes([...JPEG], [0, 0, 0]), true],
    ['a JPEG cut inside its scan, after a thumbnail', cut(JPEG, 3), false],
    ['a JPEG cut before its scan', JPEG.subarray(0, 6 + THUMB.length), false],
    ['a whole WebP', WEBP, true],
    ['a WebP cut short', cut(WEBP, 1), false],
    ...[1, 4, 8, 16, 24, 32].map((bits): [string, Uint8Array, boolean] => [`a whole ${bits}-bit BMP`, bmp(bits, 13, 5), true]),
    ['a whole BMP drawn from the top down', bmp(24, 13, -5), true],
    ['a whole BMP with the OS/2 header', bmp(8, 13, 5, { headerSize: 12 }), true],
    ['a whole BMP with colour masks and the largest header', bmp(32, 13, 5, { headerSize: 124, compression: 3 }), true],
    ['a BMP with bytes after its pixels', bytes([...BMP24], [0, 0]), true],
    ['a BMP cut to half', BMP24.subarray(0, 30027), false],
    ['a BMP cut in its last row', cut(BMP24, 1), false],
    ['a BMP drawn from the top down, cut short', cut(bmp(24, 13, -5), 1), false],
    ['a BMP with the OS/2 header, cut short', cut(bmp(8, 13, 5, { headerSize: 12 }), 1), false],
    ['a BMP cut inside its header', BMP24.subarray(0, 30), false],
    ['a whole run-length BMP', bmp(8, 13, 5, { compression: 1, data: 20 }), true],
    ['a run-length BMP cut short', cut(bmp(8, 13, 5, { compression: 1, data: 20 }), 1), false],
    ['a whole GIF', GIF, true],
    ['a GIF with bytes after its trailer', bytes([...GIF], [0, 0]), true],
    ['a whole GIF without its trailer', gif(1, false), true],
    ['a GIF cut inside its picture', cut(GIF, 3), false],
    ['a GIF cut after a data sub-block', cut(GIF, 2), false],
    ['a GIF cut inside its second picture', cut(gif(2), 4), false],
    ['a GIF header alone', GIF.subarray(0, 13), false],
    ['a format without an end to check', bytes([0, 0, 1, 0, 1, 0]), true],
  ])('%s', (_name, file, whole) => {
    expect(holdsWholeFile(file, mimeOf(file))).toBe(whole);
  });
});
