// The pin's picture: loading it, telling whether it has transparent pixels, and drawing it
// at its natural size for copying and saving.

export function loadPicture(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.crossOrigin = 'anonymous';
    img.onload = () => (img.naturalWidth > 0 ? resolve(img) : reject(new Error('图片为空')));
    img.onerror = () => reject(new Error('图片加载失败'));
    img.src = src;
  });
}

// Judged on a copy at most 64 pixels on its longer side; any failure reads as opaque.
export function hasTransparency(img: HTMLImageElement): boolean {
  try {
    const w0 = img.naturalWidth;
    const h0 = img.naturalHeight;
    if (!w0 || !h0) return false;
    const f = Math.min(1, 64 / Math.max(w0, h0));
    const w = Math.max(1, Math.round(w0 * f));
    const h = Math.max(1, Math.round(h0 * f));
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const ctx = c.getContext('2d');
    if (!ctx) return false;
    ctx.drawImage(img, 0, 0, w, h);
    const data = ctx.getImageData(0, 0, w, h).data;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 255) return true;
    return false;
  } catch {
    return false;
  }
}

export function naturalCanvas(img: HTMLImageElement): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = img.naturalWidth;
  c.height = img.naturalHeight;
  const ctx = c.getContext('2d');
  if (!ctx) throw new Error('无法建立画布');
  ctx.drawImage(img, 0, 0);
  return c;
}
