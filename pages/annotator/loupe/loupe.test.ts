import { describe, expect, it } from 'vitest';

import { createAnnotatorStore } from '../../shared/store/annotator-store';
import { Loupe } from './loupe';

describe('loupe', () => {
  // A capture on the recording tab shows no loupe; C must not copy the last capture's colour.
  it.each([
    { shown: true, copied: [['set_clipboard_text', { text: '#FF0000' }]] },
    { shown: false, copied: [] },
  ])('C copies the colour only while the loupe shows (shown $shown)', ({ shown, copied }) => {
    const store = createAnnotatorStore();
    const calls: unknown[][] = [];
    const loupe = new Loupe({
      store, call: (async (...a: unknown[]) => { calls.push(a); return null; }) as never,
      canvas: () => null, viewport: () => ({ width: 800, height: 600 }), captureSize: () => null,
      pixels: () => null, picture: () => null, strips: () => [],
    });
    loupe.colour = { r: 255, g: 0, b: 0 };
    store.loupe.show = shown;
    expect(loupe.copy()).toBe(shown);
    expect(calls).toEqual(copied);
  });
});
