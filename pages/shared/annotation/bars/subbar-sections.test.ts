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
    ['mosaic', ['mosaic']],
    ['step', ['stepType', '|color']],
    ['magnifier', ['magnifier', '|color']],
    ['emoji', ['emoji']],
    ['aiErase', ['aiEraseRegion']],
  ] as const)('%s shows its groups in the bar order, separators where marked', (tool, want) => {
    expect(names(SUBBAR_SECTIONS[tool]!)).toEqual(want);
  });

  it('the bar order wins over the order a section list is written in; the first group has no separator', () => {
    expect(names(['color', 'width'])).toEqual(['width', '|color']);
    expect(names(['color'])).toEqual(['color']);
  });

  it('every section has a view', () => {
    const missing = Object.values(SUBBAR_SECTIONS).flat().filter((section) => !(section in SECTION_VIEWS));
    expect(missing).toEqual([]);
  });
});
