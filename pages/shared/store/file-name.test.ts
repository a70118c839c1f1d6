import { describe, expect, it } from 'vitest';

import { formatFileName, templateExtension } from './file-name';

// 2025-03-07 09:05:02.045 local time
const at = new Date(2025, 2, 7, 9, 5, 2, 45);

describe('formatFileName', () => {
  it.each([
    [undefined, 'Vantrix_2025-03-07_09-05-02.png'],
    ['', 'Vantrix_2025-03-07_09-05-02.png'],
    ['shot_$yyyyMMdd-SSS$.jpg', 'shot_20250307-045.jpg'],
    ['x$yyyy-MM-dd$y', 'x2025-03-07y'],
    ['$yyy$y', '25yy'], // yy, then a plain y
    ['a$$b', 'ab'],
    ['shot_$yyyy', 'shot_$yyyy'], // no closing sign: copied as written
    ['x$HH', 'x$HH'],
    ['$HH$_$mm$_$ss$ $hh:MM$', '09_05_02 hh:03'],
    ['yyyy-MM-dd.png', 'yyyy-MM-dd.png'], // outside a group tokens are plain text
    ['a$b$c$d', 'abc$d'],
    ['日本$yy年M月$.webp', '日本25年M月.webp'],
  ])('%s → %s', (template, name) => {
    expect(formatFileName(template, at)).toBe(name);
  });

  it('pads short years', () => {
    expect(formatFileName('$yy$', new Date(2005, 0, 1))).toBe('05');
  });
});

describe('templateExtension', () => {
  it.each([
    ['Vantrix_$yyyy$.png', 'png'],
    ['shot.JPG ', 'jpg'],
    ['shot.WebP\t', 'webp'],
    ['archive.tar.gz', 'gz'],
    ['no-dot', 'png'],
    ['trailing.', 'png'],
    ['a.b c', 'png'],
    ['', 'png'],
  ])('%s → %s', (template, ext) => {
    expect(templateExtension(template)).toBe(ext);
  });
});
