import { describe, expect, it } from 'vitest';
import { checkTileLayout, loadTile, tileUrl } from './tiles';

const strips = (heights: number[], width = 1920) => {
  let y = 0;
  return heights.map((h, index) => ({ index, y: (y += h) - h, width, height: h }));
};

describe('checkTileLayout', () => {
  it('accepts strips in any order that cover the picture', () => {
    const t = strips([270, 270, 270, 271]).reverse();
    expect(checkTileLayout(t, 1920, 1081).map((s) => s.y)).toEqual([0, 270, 540, 810]);
  });

  it.each([
    ['no size', strips([10]), 0, 10, '截图物理尺寸异常'],
    ['no strips', [], 1920, 10, '截图分块为空'],
    ['a gap', [{ index: 0, y: 0, width: 1920, height: 5 }, { index: 1, y: 6, width: 1920, height: 4 }], 1920, 10, '截图分块布局异常'],
    ['narrow strip', strips([10], 100), 1920, 10, '截图分块布局异常'],
    ['same index twice', [{ index: 0, y: 0, width: 8, height: 5 }, { index: 0, y: 5, width: 8, height: 5 }], 8, 10, '截图分块布局异常'],
    ['short', strips([5]), 1920, 10, '截图分块未覆盖完整画面'],
  ])('fails the capture on %s', (_what, tiles, w, h, error) => {
    expect(() => checkTileLayout(tiles, w, h)).toThrow(error);
  });
});

describe('loadTile', () => {
  const img = (w: number, h: number) => ({ naturalWidth: w, naturalHeight: h }) as HTMLImageElement;

  it('asks the scheme for one strip of one capture', async () => {
    const urls: string[] = [];
    const t = { index: 2, y: 540, width: 1920, height: 270 };
    const loaded = await loadTile(async (u) => (urls.push(u), img(1920, 270)), 'screenshot://localhost', t, 9, 77, () => 1);
    expect(urls).toEqual(['screenshot://localhost/current?capture=9&kind=tile&index=2&t=77']);
    expect(loaded.tile).toBe(t);
  });

  it('fails on a strip of the wrong size or one that does not load', async () => {
    const t = { index: 1, y: 0, width: 10, height: 10 };
    await expect(loadTile(async () => img(10, 9), '', t, 1, 0, () => 0)).rejects.toThrow('截图分块 1 尺寸异常');
    await expect(loadTile(async () => Promise.reject(new Error('x')), '', t, 1, 0, () => 0)).rejects.toThrow(
      '截图分块 1 BMP 加载/解码失败');
  });

  it('builds the address the native scheme reads', () => {
    expect(tileUrl('screenshot://localhost', 3, 0, 5)).toBe('screenshot://localhost/current?capture=3&kind=tile&index=0&t=5');
  });
});
