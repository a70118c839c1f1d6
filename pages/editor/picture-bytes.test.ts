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
const cut = (b: Uint8Array, drop: number) => b.subarray(0, b.length - drop);

describe('picture bytes', () => {
  it('tells the format by its first bytes', () => {
    expect([PNG, JPEG, WEBP, bytes('GIF89a'), bytes('BM'), bytes('<svg')].map(mimeOf)).toEqual([
      'image/png', 'image/jpeg', 'image/webp', 'image/gif', 'image/bmp', 'application/octet-stream',
    ]);
  });

  it.each([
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
    ['a format without an end to check', bytes('GIF89a'), true],
  ])('%s: whole = %s', (_name, file, whole) => {
    expect(holdsWholeFile(file, mimeOf(file))).toBe(whole);
  });
});
