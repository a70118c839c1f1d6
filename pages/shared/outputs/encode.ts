// A rendered capture encoded in the format of its file. JPEG and BMP have no transparency,
// so the picture is composed over white for them; PNG and WebP keep it. The bytes always
// are the format asked for: a web view that would fall back to PNG is refused. WebP is
// written by the native side: the web view's canvas has no WebP encoder.
import { invoke } from '../bridge';
import { encodeBmp } from './bmp';
import { encodedExtension, formatOf } from './formats';

// Quality of JPEG and WebP: none or negative means 0.92, else quality / 100 within 0..1.
export function encoderQuality(quality: number | null | undefined): number {
  if (quality === null || quality === undefined || !Number.isFinite(quality) || quality < 0) return 0.92;
  return Math.min(1, Math.max(0, quality / 100));
}

export function base64ToBytes(b64: string): Uint8Array {
  const bin = atob(b64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

export function bytesToBase64(bytes: Uint8Array): string {
  let bin = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) bin += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(bin);
}

function onWhite(canvas: HTMLCanvasElement): HTMLCanvasElement {
  const out = document.createElement('canvas');
  out.width = canvas.width;
  out.height = canvas.height;
  const ctx = out.getContext('2d');
  if (!ctx) throw new Error('无法建立画布');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, out.width, out.height);
  ctx.drawImage(canvas, 0, 0);
  return out;
}

// The canvas's encoding as bytes, or nothing when the web view cannot write that type.
function dataUrlBytes(canvas: HTMLCanvasElement, mime: string, quality?: number): Uint8Array | null {
  const url = canvas.toDataURL(mime, quality);
  const prefix = `data:${mime};base64,`;
  if (!url.startsWith(prefix) || url.length === prefix.length) return null;
  return base64ToBytes(url.slice(prefix.length));
}

// WebP files from RGBA pixels; quality 0..1.
export type WebpEncoder = (rgba: Uint8ClampedArray, width: number, height: number, quality: number) => Promise<Uint8Array>;

export const nativeWebp: WebpEncoder = async (rgba, width, height, quality) => {
  const b64 = await invoke<string>('encode_webp', rgba, {
    'x-img-w': String(width), 'x-img-h': String(height), 'x-quality': String(Math.round(quality * 100)),
  });
  return base64ToBytes(b64);
};

function pixelsOf(canvas: HTMLCanvasElement): Uint8ClampedArray | null {
  const ctx = canvas.getContext('2d');
  if (!ctx || canvas.width < 1 || canvas.height < 1) return null;
  return ctx.getImageData(0, 0, canvas.width, canvas.height).data;
}

// The formats the canvas writes itself (PNG, JPEG) and BMP, at once.
function encodeOnPage(canvas: HTMLCanvasElement, mime: string, quality?: number | null): Uint8Array | null {
  if (mime === 'image/bmp') {
    const flat = onWhite(canvas);
    const rgba = pixelsOf(flat);
    return rgba ? encodeBmp(rgba, flat.width, flat.height) : null;
  }
  if (mime === 'image/jpeg') return dataUrlBytes(onWhite(canvas), mime, encoderQuality(quality));
  return dataUrlBytes(canvas, mime);
}

// PNG bytes of a canvas, for callers that cannot wait.
export function encodePng(canvas: HTMLCanvasElement): Uint8Array {
  const bytes = dataUrlBytes(canvas, 'image/png');
  if (!bytes) throw new Error('图片编码失败(png)');
  return bytes;
}

export async function encodeImage(canvas: HTMLCanvasElement, ext: string, quality?: number | null, webp: WebpEncoder = nativeWebp): Promise<Uint8Array> {
  const e = encodedExtension(ext || 'png');
  const { mime } = formatOf(e);
  let bytes: Uint8Array | null;
  if (mime === 'image/webp') {
    const rgba = pixelsOf(canvas);
    bytes = rgba ? await webp(rgba, canvas.width, canvas.height, encoderQuality(quality)) : null;
  } else {
    bytes = encodeOnPage(canvas, mime, quality);
  }
  if (!bytes) throw new Error(`图片编码失败(${e})`);
  return bytes;
}
