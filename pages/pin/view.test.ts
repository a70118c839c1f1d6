import { describe, expect, it } from 'vitest';

import { centredPosition, displayedSize, normalRotation, opacityBy, percent, thumbnailZoom, zoomedBy } from './view';

describe('pin view', () => {
  it('zooms within its limits and reports no change at them', () => {
    expect(zoomedBy(4.9, 1.08)).toBe(5);
    expect(zoomedBy(5, 1.08)).toBeNull();
    expect(zoomedBy(0.105, 0.92)).toBe(0.1);
    expect(zoomedBy(0.1, 0.92)).toBeNull();
    expect(zoomedBy(1, 1.08)).toBe(1.08);
    expect(zoomedBy(1.08, 1.08)).toBe(1.166);
  });

  it('fades in steps within 0.1 and 1', () => {
    expect(opacityBy(1, 0.05)).toBeNull();
    expect(opacityBy(1, -0.05)).toBe(0.95);
    expect(opacityBy(0.12, -0.05)).toBe(0.1);
    expect(opacityBy(0.1, -0.05)).toBeNull();
  });

  it('turns in quarter turns', () => {
    expect(normalRotation(0 - 90)).toBe(270);
    let r = 0;
    for (let i = 0; i < 4; i++) r = normalRotation(r + 90);
    expect(r).toBe(0);
    expect(normalRotation(-450)).toBe(270);
  });

  it('shrinks the longer side to 160 for the thumbnail', () => {
    expect(thumbnailZoom(800, 400)).toBe(0.2);
    expect(thumbnailZoom(0, 0)).toBe(1);
    expect(thumbnailZoom(10, 5)).toBe(5);
    expect(thumbnailZoom(3000, 30)).toBe(0.1); // clamped: 0.053 is below the smallest zoom
    expect(thumbnailZoom(1000, 30)).toBe(0.16);
  });

  it('sizes the window for the turned picture and keeps its centre', () => {
    expect(displayedSize(300, 100, { zoom: 2, rotation: 90 })).toEqual({ w: 200, h: 600 });
    expect(displayedSize(300, 100, { zoom: 0.5, rotation: 180 })).toEqual({ w: 150, h: 50 });
    expect(centredPosition({ x: 100, y: 100 }, { w: 300, h: 100 }, { w: 100, h: 300 }, 1)).toEqual({ x: 200, y: 0 });
    expect(percent(1.166)).toBe('117%');
  });
});
