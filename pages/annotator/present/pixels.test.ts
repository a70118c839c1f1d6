import { beforeAll, describe, expect, it } from 'vitest';
import { bgraToImageData } from './pixels';

beforeAll(() => {
  if (typeof globalThis.ImageData === 'undefined') {
    (globalThis as Record<string, unknown>).ImageData = class {
      data: Uint8ClampedArray;
      constructor(public width: number, public height: number) {
        this.data = new Uint8ClampedArray(width * height * 4);
      }
    };
  }
});

describe('bgraToImageData', () => {
  it('swaps blue and red and makes every pixel opaque', () => {
    const bgra = new Uint8Array([0x10, 0x20, 0x30, 0x00, 0xcc, 0x66, 0x33, 0x7f]);
    const img = bgraToImageData(bgra, 2, 1);
    expect([...img.data]).toEqual([0x30, 0x20, 0x10, 0xff, 0x33, 0x66, 0xcc, 0xff]);
  });

  it('reads a view that starts inside a larger buffer', () => {
    const all = new Uint8Array(12);
    all.set([1, 2, 3, 4], 4);
    const img = bgraToImageData(new Uint8Array(all.buffer, 4, 4), 1, 1);
    expect([...img.data]).toEqual([3, 2, 1, 255]);
  });
});
