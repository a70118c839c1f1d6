import { describe, expect, it } from 'vitest';

import { centreRatio, clockTime, isQrUrl, qrTitle } from './qr-rules';

const t = (key: string, p?: Record<string, unknown>) => (key === 'qr.countSuffix' ? ` (${p?.n})` : 'QR Code');

describe('QR rules', () => {
  it.each([
    [0, 'QR Code'],
    [1, 'QR Code'],
    [2, 'QR Code (2)'],
    [3, 'QR Code (3)'],
    [12, 'QR Code (12)'],
  ])('title for %i codes', (n, want) => {
    expect(qrTitle(t, n)).toBe(want);
  });

  it.each([
    ['HTTPS://EXAMPLE.COM', true],
    ['  http://a.b  ', true],
    ['mailto:someone@example.com', true],
    ['tel:+123', true],
    ['ftp://host/file', true],
    ['my-app://open', true],
    ['example.com', false],
    ['see https://x', false],
    ['WIFI:S:net;;', false],
  ])('%s is a link: %s', (text, want) => {
    expect(isQrUrl(text)).toBe(want);
  });

  it('centres and clock', () => {
    expect(centreRatio({ x: 10, y: 20 }, { x: 30, y: 60 }, 100, 200)).toEqual({ xRatio: 0.2, yRatio: 0.2 });
    expect(clockTime(new Date(2026, 0, 2, 3, 4, 5))).toBe('03:04:05');
  });
});
