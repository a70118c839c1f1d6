import { describe, expect, it } from 'vitest';

import { SUBBAR_SECTIONS } from '../../store/annotator-tables';
import { barGroups, SECTION_VIEWS } from './subbar-sections';

const names = (sections: Parameters<typeof barGroups>[0], views = SECTION_VIEWS) =>
  barGroups(sections, views).map((g) => (g.sep ? `|${g.section}` : g.section));

describe('option bar groups', () => {
  it.each([
    ['shape', ['width', '|shapeKind', '|fill', '|color']],
    ['arrow', ['width', '|arrowKind', '|color']],
    ['pen', ['width', '|color']],
    ['highlighter', ['width', '|highlighterKind', '|color']],
    ['text', ['text', '|font', '|color']],
    ['aiErase', ['aiEraseRegion']],
  ] as const)('%s shows its groups in the bar order, separators where marked', (tool, want) => {
    expect(names(SUBBAR_SECTIONS[tool]!)).toEqual(want);
  });

  it('a tool section whose view plugs in later takes its place in the order', () => {
    const stub = { component: {}, sep: false };
    const views = { ...SECTION_VIEWS, stepType: stub, mosaic: stub, magnifier: stub, emoji: stub };
    expect(names(SUBBAR_SECTIONS.step!, views)).toEqual(['stepType', '|color']);
    expect(names(SUBBAR_SECTIONS.magnifier!, views)).toEqual(['magnifier', '|color']);
    expect(names(['color', 'width'], views)).toEqual(['width', '|color']);
    expect(names(['color'])).toEqual(['color']);
  });
});
