import { describe, expect, it } from 'vitest';

import { chosenExtension, encodedExtension, formatOf, isCustomizedName, joinPath, nameForFormat, templateSave } from './formats';
import { encodeBmp } from './bmp';
import { encoderQuality } from './encode';
import { physicalRect } from './pin-rect';

describe('file names and formats', () => {
  it.each([
    ['/p/shot.JPG', 'png', 'jpg'],
    ['/p/shot', 'webp', 'webp'],
    ['/p/shot.gif', 'png', 'png'],
    ['/p.d/shot', 'jpg', 'jpg'],
    ['C:\\p\\shot.Bmp', 'png', 'bmp'],
  ])('the extension of %s (template %s) is %s', (path, fallback, ext) => {
    expect(chosenExtension(path, fallback)).toBe(ext);
  });

  it('names the format the bytes are in', () => {
    expect(encodedExtension('GIF')).toBe('png');
    expect(encodedExtension('jpeg')).toBe('jpeg');
    expect(formatOf('').mime).toBe('image/png');
    expect(nameForFormat('/p/a.gif', 'png')).toBe('/p/a.png');
    expect(nameForFormat('/p/a.JPEG', 'jpg')).toBe('/p/a.JPEG');
    expect(nameForFormat('/p.x/a', 'png')).toBe('/p.x/a');
    expect(nameForFormat('/p/a.b.webp', 'webp')).toBe('/p/a.b.webp');
  });

  // Dots of a template's time or version: the name is kept whole, as its preview shows it.
  it.each([
    ['/p/v1.2_103045', '/p/v1.2_103045'],
    ['Shot_2025.01.15', 'Shot_2025.01.15'],
    ['Vantrix_2025-01-15_10.30.45', 'Vantrix_2025-01-15_10.30.45'],
    ['clip.mp4', 'clip.png'],
    ['a.7z', 'a.png'],
  ])('writes %s as %s when the bytes are PNG', (name, want) => {
    expect(nameForFormat(name, 'png')).toBe(want);
  });

  // Files go into the save folders under a picture's name only.
  it.each([
    ['shot', 'shot.png', 'png'],
    ['Shot_$yyyy.MM.dd$', 'Shot_2025.01.15.png', 'png'],
    ['v1.2_$HHmmss$', 'v1.2_103045.png', 'png'],
    ['up.JPG', 'up.JPG', 'jpg'],
    ['a.gif', 'a.png', 'png'],
  ])('a folder save under the template %s writes %s', (template, name, ext) => {
    expect(templateSave(template, new Date(2025, 0, 15, 10, 30, 45))).toEqual({ name, ext });
  });

  it('tells default names from the user\'s', () => {
    expect(isCustomizedName('/p/Vantrix_2025-03-07.png', 'png')).toBe(false);
    expect(isCustomizedName('/p/vantrix_x.PNG', 'png')).toBe(false);
    expect(isCustomizedName('/p/shot.png', 'png')).toBe(true);
    expect(isCustomizedName('/p/Vantrix_1.png', 'jpg')).toBe(true);
  });

  it('joins with this system\'s separator', () => {
    expect(joinPath('/home/u/Pictures', 'a.png')).toBe('/home/u/Pictures/a.png');
    expect(joinPath('/home/u/Pictures//', 'a.png')).toBe('/home/u/Pictures/a.png');
    expect(joinPath('', 'a.png')).toBe('a.png');
    expect(joinPath('/', 'a.png')).toBe('/a.png');
  });

  it('maps the quality to the encoders\' 0..1', () => {
    expect(encoderQuality(-1)).toBe(0.92);
    expect(encoderQuality(undefined)).toBe(0.92);
    expect(encoderQuality(100)).toBe(1);
    expect(encoderQuality(0)).toBe(0);
    expect(encoderQuality(150)).toBe(1);
  });

  it('rounds pin rectangles and never gives them zero size', () => {
    expect(physicalRect({ x: 100, y: 200, w: 300, h: 150 }, { x: 0, y: 0 }, 1)).toEqual({ physX: 100, physY: 200, physW: 300, physH: 150 });
    expect(physicalRect({ x: 0.1, y: 0, w: 0.1, h: 0.1 }, { x: 0, y: 0 }, 1)).toEqual({ physX: 0, physY: 0, physW: 1, physH: 1 });
  });
});

describe('BMP files', () => {
  it('writes 24-bit rows bottom-up, padded to four bytes', () => {
    // 1 × 2: a red pixel above a blue one.
    const bmp = encodeBmp(new Uint8Array([255, 0, 0, 255, 0, 0, 255, 255]), 1, 2);
    const v = new DataView(bmp.buffer);
    expect(String.fromCharCode(bmp[0], bmp[1])).toBe('BM');
    expect(v.getUint32(2, true)).toBe(54 + 8);
    expect(v.getInt32(18, true)).toBe(1);
    expect(v.getInt32(22, true)).toBe(2);
    expect(v.getUint16(28, true)).toBe(24);
    expect([...bmp.subarray(54)]).toEqual([255, 0, 0, 0, 0, 0, 255, 0]); // blue row first (B, G, R)
  });
});
