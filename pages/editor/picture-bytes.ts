// What kind of picture some file bytes hold, and whether they hold all of it. WebKit decodes
// a file cut short as far as it goes and reports the full size from its header, while the
// picture it then draws on a canvas is blank: saved back, such a file would lose what was
// left of it. So the formats the editor writes over are checked for their end first.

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

const WHOLE: Record<string, (bytes: Uint8Array) => boolean> = {
  'image/png': wholePng,
  'image/jpeg': wholeJpeg,
  'image/webp': wholeWebp,
};

export function holdsWholeFile(bytes: Uint8Array, mime: string): boolean {
  const check = WHOLE[mime];
  return !check || check(bytes);
}
