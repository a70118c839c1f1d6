// What kind of picture some file bytes hold, and whether they hold all of it. WebKit decodes
// a file cut short as far as it goes and reports the full size from its header, while the
// picture it then draws on a canvas is blank: saved back, such a file would lose what was
// left of it, and a picture written beside it would be blank. So the formats the editor
// opens are checked for their end first.

const MIME_BY_MAGIC: Array<[number[], string]> = [
  [[0x89, 0x50, 0x4e, 0x47], 'image/png'],
  [[0xff, 0xd8, 0xff], 'image/jpeg'],
  [[0x47, 0x49, 0x46, 0x38], 'image/gif'],
  [[0x42, 0x4d], 'image/bmp'],
];

const ascii = (bytes: Uint8Array, from: number, to: number) => String.fromCharCode(...bytes.subarray(from, to));

export function mimeOf(bytes: Uint8Array): string {
  for (const [magic, mime] of MIME_BY_MAGIC) if (magic.every((b, i) => bytes[i] === b)) return mime;
  return ascii(bytes, 0, 4) === 'RIFF' && ascii(bytes, 8, 12) === 'WEBP' ? 'image/webp' : 'application/octet-stream';
}

const view = (bytes: Uint8Array) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);

// The chunks, one after another, up to and with the closing one.
function wholePng(bytes: Uint8Array): boolean {
  const data = view(bytes);
  for (let at = 8; at + 8 <= bytes.length; at += 12 + data.getUint32(at)) {
    if (ascii(bytes, at + 4, at + 8) === 'IEND') return at + 12 <= bytes.length;
  }
  return false;
}

// The segments one after another, each skipped by its length so that a thumbnail's markers
// inside one are passed over, up to the end marker. Inside a scan a 0xFF byte is followed by
// 0x00 or a restart marker; any other marker ends the scan. Stray bytes between segments
// are passed over as decoders do.
const standalone = (m: number) => m === 0x01 || (m >= 0xd0 && m <= 0xd7);
function wholeJpeg(bytes: Uint8Array): boolean {
  let at = 2;
  while (at + 1 < bytes.length) {
    const marker = bytes[at + 1];
    if (bytes[at] !== 0xff || marker === 0xff) at += 1;
    else if (marker === 0xd9) return true;
    else if (standalone(marker)) at += 2;
    else {
      if (at + 3 >= bytes.length) return false;
      at += 2 + ((bytes[at + 2] << 8) | bytes[at + 3]);
      if (marker !== 0xda) continue;
      while (at + 1 < bytes.length && !(bytes[at] === 0xff && bytes[at + 1] !== 0 && !standalone(bytes[at + 1]))) at += 1;
    }
  }
  return false;
}

// The RIFF header names the length of what follows it.
function wholeWebp(bytes: Uint8Array): boolean {
  return bytes.length >= 12 && view(bytes).getUint32(4, true) + 8 <= bytes.length;
}

// The file header says where the pixels start. Uncompressed rows follow there, each padded
// to four bytes, and the info header gives how many there are; a compressed picture ends
// where the file header says the file does. The old OS/2 header holds 16-bit sizes.
function wholeBmp(bytes: Uint8Array): boolean {
  if (bytes.length < 26) return false;
  const data = view(bytes);
  const os2 = data.getUint32(14, true) === 12;
  if (!os2 && bytes.length < 34) return false;
  const width = os2 ? data.getUint16(18, true) : Math.abs(data.getInt32(18, true));
  const height = os2 ? data.getUint16(20, true) : Math.abs(data.getInt32(22, true));
  const bits = data.getUint16(os2 ? 24 : 28, true);
  const compression = os2 ? 0 : data.getUint32(30, true);
  const BI_RGB = 0, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
  if (compression === BI_RGB || compression === BI_BITFIELDS || compression === BI_ALPHABITFIELDS) {
    const stride = Math.floor((bits * width + 31) / 32) * 4;
    return data.getUint32(10, true) + stride * height <= bytes.length;
  }
  return data.getUint32(2, true) <= bytes.length;
}

// The blocks one after another, the data of each picture and extension skipped sub-block by
// sub-block, up to the trailer. A file that stops right after a whole picture is whole too:
// some writers leave the trailer out, and decoders show such a file in full.
function wholeGif(bytes: Uint8Array): boolean {
  const colours = (flags: number) => (flags & 0x80 ? 3 << ((flags & 7) + 1) : 0);
  // Where the sub-blocks starting at `from` have ended, past their empty closing one.
  const afterSubBlocks = (from: number) => {
    let at = from;
    while (at < bytes.length && bytes[at] !== 0) at += 1 + bytes[at];
    return at < bytes.length ? at + 1 : null;
  };
  if (bytes.length < 13) return false;
  let at: number | null = 13 + colours(bytes[10]);
  let pictures = 0;
  while (at !== null && at < bytes.length) {
    const block = bytes[at];
    if (block === 0x3b) return true;
    if (block === 0x21) at = afterSubBlocks(at + 2);
    else if (block === 0x2c) {
      // The descriptor's ten bytes, the local colours, the LZW code size, then the data.
      at = at + 10 <= bytes.length ? afterSubBlocks(at + 10 + colours(bytes[at + 9]) + 1) : null;
      if (at !== null) pictures += 1;
    } else return pictures > 0;
  }
  return at !== null && pictures > 0;
}

const WHOLE: Record<string, (bytes: Uint8Array) => boolean> = {
  'image/png': wholePng,
  'image/jpeg': wholeJpeg,
  'image/webp': wholeWebp,
  'image/bmp': wholeBmp,
  'image/gif': wholeGif,
};

export function holdsWholeFile(bytes: Uint8Array, mime: string): boolean {
  const check = WHOLE[mime];
  return !check || check(bytes);
}
