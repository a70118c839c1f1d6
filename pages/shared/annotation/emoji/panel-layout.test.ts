import { describe, expect, it } from 'vitest';

import { placeEmojiPanel, type Box } from './panel-layout';

const box = (left: number, top: number, w: number, h: number): Box => ({ left, top, right: left + w, bottom: top + h });
const monitor = { left: 0, top: 0, width: 1920, height: 1080 };

describe('placeEmojiPanel', () => {
  it.each([
    { name: 'below the option bar, right-aligned with the anchor', tb: box(900, 500, 400, 44), sb: box(900, 552, 400, 44), block: box(600, 100, 700, 496), want: { left: 1300 - 12 - 380, top: 604 } },
    { name: 'right of the block when there is no room below', tb: box(900, 800, 400, 44), sb: box(900, 852, 400, 44), block: box(600, 300, 700, 596), want: { left: 1308, top: 668 } },
    { name: 'above when neither below nor right fits', tb: box(1500, 800, 400, 44), sb: box(1500, 852, 400, 44), block: box(1200, 500, 700, 396), want: { left: 1900 - 12 - 380, top: 800 - 8 - 408 } },
    { name: 'clamped inside when nothing fits', tb: box(4, 300, 1900, 44), sb: box(4, 700, 1900, 44), block: box(0, 0, 1920, 1080), want: { left: 1904 - 12 - 380, top: 1080 - 4 - 408 } },
  ])('$name', ({ tb, sb, block, want }) => {
    expect(placeEmojiPanel({ height: null, block, toolbar: tb, subbar: sb, anchorRight: sb.right - 12, monitors: [monitor], page: { width: 1920, height: 1080 } })).toEqual(want);
  });
});
