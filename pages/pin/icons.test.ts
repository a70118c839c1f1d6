// @vitest-environment happy-dom
// The pin's and the colour card's icons are drawn from the program's own pictures: a symbol
// taken from a font shows as an empty box wherever that font is missing.
import { createApp, h, nextTick } from 'vue';
import { describe, expect, it } from 'vitest';

import { UI_ICONS } from '../shared/ui-icons';
import ColorCard from './ColorCard.vue';

// Symbols, arrows, dingbats and pictographs: the blocks that icon-like characters come from.
const SYMBOL = /[\u2190-\u21ff\u2300-\u23ff\u25a0-\u27bf\u2900-\u2bff\u{1f300}-\u{1faff}]/u;

function mount(component: unknown, props: Record<string, unknown>): HTMLElement {
  const host = document.createElement('div');
  document.body.append(host);
  createApp({ render: () => h(component as never, props) }).mount(host);
  return host;
}

describe('pin icons', () => {
  it('every icon of the set is a stroked or filled picture in the text colour, without text', () => {
    for (const [name, svg] of Object.entries(UI_ICONS)) {
      const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
      const root = doc.documentElement;
      expect(root.tagName, name).toBe('svg');
      expect(root.getAttribute('viewBox'), name).toBe('0 0 24 24');
      expect(svg, name).toContain('currentColor');
      expect(root.querySelector('text, script, foreignObject, image'), name).toBeNull();
      expect(root.querySelectorAll('path, rect, circle').length, name).toBeGreaterThan(0);
    }
  });

  it('the colour card shows its copy, check and caret icons as pictures, not characters', async () => {
    const host = mount(ColorCard, { hex: '#264653', expanded: true });
    await nextTick();
    (host.querySelector('.row[data-key=rgb]') as HTMLElement).click();
    await new Promise((r) => setTimeout(r, 0));
    await nextTick();
    expect(host.textContent ?? '').not.toMatch(SYMBOL);
    const icons = [...host.querySelectorAll('[data-icon]')].map((e) => e.getAttribute('data-icon'));
    expect(icons).toContain('copy');
    expect(icons).toContain('check');
    expect(icons).toContain('caret');
    for (const e of host.querySelectorAll('[data-icon]')) expect(e.querySelector('svg')).not.toBeNull();
  });
});
