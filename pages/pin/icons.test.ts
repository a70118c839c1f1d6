// @vitest-environment happy-dom
// The pin's and the colour card's icons are drawn from the program's own pictures: a symbol
// taken from a font shows as an empty box wherever that font is missing.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';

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

// Every page's templates: an icon-like symbol typed into markup is a font glyph in disguise.
function vueFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    if (e.name === 'node_modules' || e.name === 'dist' || e.name.startsWith('.')) return [];
    const path = join(dir, e.name);
    return e.isDirectory() ? vueFiles(path) : e.name.endsWith('.vue') ? [path] : [];
  });
}

// Texts the program shows as they stand, symbol included (the console's heading).
const OWN_TEXTS = ['📸 Vantrix'];

describe('page templates', () => {
  it('draw no icon from a font symbol', () => {
    const root = join(__dirname, '..');
    const found = vueFiles(root).flatMap((file) => {
      const template = /<template>([\s\S]*)<\/template>/.exec(readFileSync(file, 'utf8'))?.[1] ?? '';
      return template.split('\n').filter((line) => SYMBOL.test(OWN_TEXTS.reduce((l, t) => l.replaceAll(t, ''), line))).map((line) => `${relative(root, file)}: ${line.trim()}`);
    });
    expect(found).toEqual([]);
  });
});
