// 24-bit BMP files from RGBA pixels, for web views whose canvas has no BMP encoder.
// The alpha channel is dropped: callers compose the picture over white first.

export function encodeBmp(rgba: Uint8ClampedArray | Uint8Array, width: number, height: number): Uint8Array {
  const stride = (width * 3 + 3) & ~3;
  const imageSize = stride * height;
  const out = new Uint8Array(54 + imageSize);
  const v = new DataView(out.buffer);
  out[0] = 0x42; // "B"
  out[1] = 0x4d; // "M"
  v.setUint32(2, out.length, true);
  v.setUint32(10, 54, true);
  v.setUint32(14, 40, true);
  v.setInt32(18, width, true);
  v.setInt32(22, height, true); // positive: rows bottom-up
  v.setUint16(26, 1, true);
  v.setUint16(28, 24, true);
  v.setUint32(34, imageSize, true);
  v.setUint32(38, 2835, true); // 72 dpi
  v.setUint32(42, 2835, true);
  for (let y = 0; y < height; y++) {
    const src = (height - 1 - y) * width * 4;
    let dst = 54 + y * stride;
    for (let x = 0; x < width; x++, dst += 3) {
      const s = src + x * 4;
      out[dst] = rgba[s + 2];
      out[dst + 1] = rgba[s + 1];
      out[dst + 2] = rgba[s];
    }
  }
  return out;
}
