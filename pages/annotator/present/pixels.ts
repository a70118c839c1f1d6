// The capture's bgra8 top-down pixels as canvas pixels (RGBA, opaque: the X server leaves the
// fourth byte undefined).
export function bgraToImageData(bytes: Uint8Array, width: number, height: number): ImageData {
  const out = new ImageData(width, height);
  const count = width * height;
  const src = new Uint32Array(bytes.buffer, bytes.byteOffset, count);
  const dst = new Uint32Array(out.data.buffer);
  for (let i = 0; i < count; i++) {
    const v = src[i];
    dst[i] = 0xff000000 | ((v & 0xff) << 16) | (v & 0xff00) | ((v >>> 16) & 0xff);
  }
  return out;
}
