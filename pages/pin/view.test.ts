import { describe, expect, it } from 'vitest';

import { centredPosition, displayedSize, normalRotation, opacityBy, percent, thumbnailZoom, MAX_AREA_PIXELS, MAX_SIDE_PIXELS, zoomedBy, zoomLimit } from './view';

describe('pin view', () => {
  it('zooms within its limits and reports no change at them', () => {
    expect(zoomedBy(4.9, 1.08)).toBe(5);
    expect(zoomedBy(5, 1.08)).toBeNull();
    expect(zoomedBy(0.105, 0.92)).toBe(0.1);
    expect(zoomedBy(0.1, 0.92)).toBeNull();
    expect(zoomedBy(1, 1.08)).toBe(1.08);
    expect(zoomedBy(1.08, 1.08)).toBe(1.166);
  });

  // Past its limits the pin shows black, and far past them its page dies.
  it.each([
    // picture, pixel ratio, its limit
    [1920, 1080, 1, 5],
    [4000, 3000, 1, 3.344],
    [6000, 4000, 1, 2.364],
    [4000, 6000, 2, 1.182],
    [1000, 10000, 1, 1.638],
    [40000, 40000, 1, 0.289],
  ])('a %i × %i picture at pixel ratio %i zooms up to %f', (w, h, dpr, most) => {
    const limit = zoomLimit(w, h, dpr);
    expect(limit).toBeCloseTo(most, 3);
    const shown = displayedSize(w, h, { zoom: limit, rotation: 0 });
    const [sw, sh] = [Math.round(shown.w * dpr), Math.round(shown.h * dpr)];
    expect(Math.max(sw, sh)).toBeLessThanOrEqual(MAX_SIDE_PIXELS);
    expect(sw * sh).toBeLessThanOrEqual(MAX_AREA_PIXELS);
  });

  it('stops at the picture\'s own limit, and still zooms out from above it', () => {
    expect(zoomedBy(2, 1.08, 2.104)).toBe(2.104);
    expect(zoomedBy(2.104, 1.08, 2.104)).toBeNull();
    expect(zoomedBy(3, 1.08, 2.104)).toBeNull();
    expect(zoomedBy(3, 0.92, 2.104)).toBe(2.104);
    expect(zoomedBy(2.104, 0.92, 2.104)).toBe(1.936);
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
