import { describe, expect, it } from 'vitest';

import {
  checkRename, chooseDevice, configBarPos, customizedName, defaultSaveName, durationText, extensionOf, recBarHitRect, recBarShownRect,
  recBarPos, restoredTab, sizeText, timerText, validVideoFps,
} from './rec-rules';

describe('texts of the recording controls', () => {
  it.each([
    [0, '00:00:00'], [999, '00:00:00'], [61_000, '00:01:01'], [3_600_000, '01:00:00'], [360_000_000, '100:00:00'], [-5, '00:00:00'],
  ])('timer of %d ms is %s', (ms, text) => expect(timerText(ms)).toBe(text));

  it.each([
    [0, '--'], [-1, '--'], [65_400, '1:05'], [3_725_000, '1:02:05'], [59_600, '1:00'], [499, '0:00'],
  ])('duration of %d ms is %s', (ms, text) => expect(durationText(ms)).toBe(text));

  it.each([
    [0, '--'], [1023, '1023 B'], [1536, '2 KB'], [1_572_864, '1.5 MB'], [1024 ** 3 * 2.5, '2.50 GB'],
  ])('size of %d bytes is %s', (bytes, text) => expect(sizeText(bytes)).toBe(text));

  it.each([
    ['/v/a.GIF', 'gif'], ['/v/a.webm', 'webm'], ['/v/a.mp4', 'mp4'], ['/v/a.mkv', 'mp4'], ['', 'mp4'],
  ])('the extension of %s is %s', (path, ext) => expect(extensionOf(path)).toBe(ext));
});

describe('renaming a recording', () => {
  it.each([
    ['', 'clip', { kind: 'restore' }],
    ['   ', 'clip', { kind: 'restore' }],
    ['clip', 'clip', { kind: 'same' }],
    [' clip ', 'clip', { kind: 'same' }],
    ['clip ', 'other', { kind: 'send', stem: 'clip' }],
    ['a:b', 'clip', { kind: 'illegal' }],
    ['a/b', 'clip', { kind: 'illegal' }],
    ['tab\there', 'clip', { kind: 'illegal' }],
    ['name.', 'clip', { kind: 'illegal' }],
    ['-rf', 'clip', { kind: 'send', stem: '-rf' }],
    ['假期 录像', 'clip', { kind: 'send', stem: '假期 录像' }],
  ])('%j from %j', (text, current, want) => expect(checkRename(text, current)).toEqual(want));

  it('tells the proposed name pattern from a name of the user', () => {
    expect(defaultSaveName(new Date(2026, 0, 2, 3, 4, 5), 'mp4')).toBe('Vantrix_20260102_030405.mp4');
    expect(customizedName('/x/Vantrix_20260102_030405.MP4', 'mp4')).toBe(false);
    expect(customizedName('/x/Vantrix_2026010_030405.mp4', 'mp4')).toBe(true);
    expect(customizedName('/x/holiday.mp4', 'mp4')).toBe(true);
  });
});

describe('tabs and preferences', () => {
  it.each([[null, 'shot'], ['gif', 'rec'], ['rec', 'rec'], ['qrcode', 'qrcode'], ['video', 'shot']] as const)(
    'a stored tab %j opens %s', (stored, tab) => expect(restoredTab(stored)).toBe(tab));
  it.each([['60', 60], ['30', 30], ['45', null], ['', null], ['abc', null]] as const)(
    'a stored frame rate %j reads %j', (v, want) => expect(validVideoFps(v)).toBe(want));
});

describe('placing the bars', () => {
  const monitors = [{ left: 0, top: 0, width: 1920, height: 1080 }, { left: 1920, top: 0, width: 1280, height: 1024 }];
  const win = { left: 0, top: 0, width: 3200, height: 1080 };
  const size = { w: 500, h: 48 };

  it('puts the configuration bar under the region, right-aligned, or above it near the bottom', () => {
    expect(configBarPos({ x: 600, y: 100, w: 800, h: 400 }, size, monitors, win)).toEqual({ left: 900, top: 508 });
    expect(configBarPos({ x: 600, y: 600, w: 800, h: 440 }, size, monitors, win)).toEqual({ left: 900, top: 544 });
  });

  it('keeps the configuration bar 4 px inside the monitor of the region corner', () => {
    expect(configBarPos({ x: 10, y: 10, w: 100, h: 100 }, size, monitors, win)).toEqual({ left: 4, top: 118 });
    expect(configBarPos({ x: 2000, y: 100, w: 1196, h: 200 }, size, monitors, win).left).toBe(2696);
  });

  it('moves the running bar off a region that covers the top of the monitor', () => {
    const m = monitors[0];
    expect(recBarPos(null, { w: 360, h: 56 }, m)).toEqual({ left: 780, top: 8 });
    expect(recBarPos({ x: 0, y: 0, w: 800, h: 600 }, { w: 360, h: 56 }, m)).toEqual({ left: 780, top: 612 });
    expect(recBarPos({ x: 0, y: 300, w: 800, h: 600 }, { w: 360, h: 56 }, m)).toEqual({ left: 780, top: 8 });
    expect(recBarPos({ x: 0, y: 30, w: 800, h: 600 }, { w: 360, h: 56 }, m)).toEqual({ left: 780, top: 642 });
  });

  it('widens the hit rectangle by 14 px, or guesses it before the bar is drawn', () => {
    expect(recBarHitRect({ x: 100, y: 50, w: 360, h: 56 }, null, { width: 1920, height: 1080 })).toEqual({ x: 86, y: 36, w: 388, h: 84 });
    expect(recBarHitRect(null, { x: 100, y: 200, w: 400, h: 100 }, { width: 1920, height: 1080 })).toEqual({ x: 106, y: 134, w: 388, h: 84 });
    expect(recBarHitRect(null, null, { width: 1920, height: 1080 })).toEqual({ x: 766, y: -6, w: 388, h: 84 });
    // What stays drawn without a compositor is the bar within that margin; a degenerate one is empty.
    expect(recBarShownRect({ x: 86, y: 36, w: 388, h: 84 })).toEqual({ x: 100, y: 50, w: 360, h: 56 });
    expect(recBarShownRect({ x: 0, y: 0, w: 20, h: 10 })).toEqual({ x: 14, y: 14, w: 0, h: 0 });
  });
});

describe('choosing audio devices', () => {
  const a = { id: 'a', name: 'A', kind: 'microphone', is_default: false };
  const b = { id: 'b', name: 'B', kind: 'microphone', is_default: true };
  it('follows the default, keeps a chosen device, and falls back when it is unplugged', () => {
    expect(chooseDevice([a, b], { id: null, followDefault: true })).toEqual({ id: 'b', followDefault: true });
    expect(chooseDevice([a, b], { id: 'a', followDefault: false })).toEqual({ id: 'a', followDefault: false });
    expect(chooseDevice([b], { id: 'a', followDefault: false })).toEqual({ id: 'b', followDefault: true });
    expect(chooseDevice([a], { id: null, followDefault: true })).toEqual({ id: 'a', followDefault: true });
    expect(chooseDevice([], { id: 'a', followDefault: false })).toEqual({ id: null, followDefault: false });
  });
});
