import { beforeEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn();
vi.mock('../bridge', () => ({ invoke: (...a: unknown[]) => invoke(...a) }));

import { encodeImage, nativeWebp, type WebpEncoder } from './encode';

// A 2 × 1 canvas: an opaque red pixel and a transparent one.
function canvas(): HTMLCanvasElement {
  const data = new Uint8ClampedArray([255, 0, 0, 255, 0, 0, 0, 0]);
  return {
    width: 2,
    height: 1,
    getContext: () => ({ getImageData: () => ({ data }) }),
    // A web view without a WebP encoder answers PNG for it.
    toDataURL: (mime: string) => (mime === 'image/webp' ? 'data:image/png;base64,iVBO' : `data:${mime};base64,AAEC`),
  } as unknown as HTMLCanvasElement;
}

describe('WebP encoding', () => {
  beforeEach(() => invoke.mockReset());

  it('hands the pixels, size and quality to the native encoder, never to the canvas', async () => {
    const webp = vi.fn<WebpEncoder>(async () => new Uint8Array([0x52, 0x49, 0x46, 0x46]));
    for (const [quality, expected] of [[-1, 0.92], [null, 0.92], [50, 0.5], [140, 1]] as const) {
      webp.mockClear();
      const bytes = await encodeImage(canvas(), 'WEBP', quality, webp);
      expect([...bytes]).toEqual([0x52, 0x49, 0x46, 0x46]);
      const [rgba, w, h, q] = webp.mock.calls[0];
      expect([...rgba]).toEqual([255, 0, 0, 255, 0, 0, 0, 0]);
      expect([w, h, q]).toEqual([2, 1, expected]);
    }
  });

  it('fails when the native encoder fails, writing nothing in its place', async () => {
    const webp: WebpEncoder = async () => { throw new Error('WebP 编码失败'); };
    await expect(encodeImage(canvas(), 'webp', -1, webp)).rejects.toThrow('WebP 编码失败');
  });

  it('sends the raw pixels with their headers and decodes the Base64 answer', async () => {
    invoke.mockResolvedValue('UklGRg==');
    const rgba = new Uint8ClampedArray(8);
    const bytes = await nativeWebp(rgba, 2, 1, 0.92);
    expect([...bytes]).toEqual([0x52, 0x49, 0x46, 0x46]);
    expect(invoke).toHaveBeenCalledWith('encode_webp', rgba, { 'x-img-w': '2', 'x-img-h': '1', 'x-quality': '92' });
  });

  it('leaves the other formats to the canvas', async () => {
    const webp = vi.fn<WebpEncoder>();
    expect([...(await encodeImage(canvas(), 'png', null, webp))]).toEqual([0, 1, 2]);
    expect(webp).not.toHaveBeenCalled();
  });
});
