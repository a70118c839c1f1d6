// The BMP strips of a capture: their layout check and their loading from the "screenshot" scheme.

export interface CaptureTile {
  index: number;
  y: number;
  width: number;
  height: number;
}

export interface LoadedTile {
  tile: CaptureTile;
  image: HTMLImageElement;
  loadMs: number;
}

const whole = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v);

// The strips sorted by y, or the failure text of the capture.
export function checkTileLayout(tiles: unknown, width: unknown, height: unknown): CaptureTile[] {
  if (!whole(width) || !whole(height) || width <= 0 || height <= 0) throw new Error('截图物理尺寸异常');
  const list = (Array.isArray(tiles) ? tiles : []).map((t) => ({
    index: Number(t?.index), y: Number(t?.y), width: Number(t?.width), height: Number(t?.height),
  }));
  if (list.length === 0) throw new Error('截图分块为空');
  list.sort((a, b) => a.y - b.y);
  const seen = new Set<number>();
  let total = 0;
  for (const t of list) {
    if (!whole(t.index) || t.index < 0 || seen.has(t.index) || t.y !== total || t.width !== width ||
        !whole(t.height) || t.height <= 0)
      throw new Error('截图分块布局异常');
    seen.add(t.index);
    total += t.height;
  }
  if (total !== height) throw new Error('截图分块未覆盖完整画面');
  return list;
}

export function tileUrl(base: string, captureId: number, index: number, stamp: number): string {
  return `${base}/current?capture=${captureId}&kind=tile&index=${index}&t=${stamp}`;
}

export type ImageLoader = (url: string) => Promise<HTMLImageElement>;

export const loadImage: ImageLoader = (url) =>
  new Promise((resolve, reject) => {
    const img = new Image();
    img.crossOrigin = 'anonymous';
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('load failed'));
    img.src = url;
  });

export async function loadTile(load: ImageLoader, base: string, tile: CaptureTile, captureId: number, stamp: number,
                               now: () => number): Promise<LoadedTile> {
  const start = now();
  let image: HTMLImageElement;
  try {
    image = await load(tileUrl(base, captureId, tile.index, stamp));
  } catch {
    throw new Error(`截图分块 ${tile.index} BMP 加载/解码失败`);
  }
  if (image.naturalWidth !== tile.width || image.naturalHeight !== tile.height)
    throw new Error(`截图分块 ${tile.index} 尺寸异常`);
  return { tile, image, loadMs: now() - start };
}
