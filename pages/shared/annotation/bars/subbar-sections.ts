// What the option bar shows for each section of the section table, in the bar's order.
// A tool's own option entries plug in here: one component per section, given the engine.
import type { Component } from 'vue';

import type { SubbarSection } from '../../store/annotator-tables';
import EmojiOptions from './EmojiOptions.vue';
import MagnifierOptions from './MagnifierOptions.vue';
import MosaicOptions from './MosaicOptions.vue';
import StepOptions from './StepOptions.vue';
import AiEraseRegionSection from './sections/AiEraseRegionSection.vue';
import ColourSection from './sections/ColourSection.vue';
import FillSection from './sections/FillSection.vue';
import FontSection from './sections/FontSection.vue';
import { ArrowKindSection, HighlighterKindSection, ShapeKindSection } from './sections/kinds';
import TextStyleSection from './sections/TextStyleSection.vue';
import WidthSection from './sections/WidthSection.vue';

export interface SectionView {
  component: Component;
  // A separator goes before the group.
  sep: boolean;
}

// The order in which groups stand on the bar, whatever order a tool's entry lists them in.
export const SECTION_ORDER: readonly SubbarSection[] = [
  'width', 'shapeKind', 'arrowKind', 'highlighterKind', 'mosaic', 'text', 'font', 'fill', 'stepType', 'magnifier', 'color', 'emoji', 'aiEraseRegion',
];

export const SECTION_VIEWS: Record<SubbarSection, SectionView> = {
  width: { component: WidthSection, sep: false },
  shapeKind: { component: ShapeKindSection, sep: true },
  arrowKind: { component: ArrowKindSection, sep: true },
  highlighterKind: { component: HighlighterKindSection, sep: true },
  mosaic: { component: MosaicOptions, sep: true },
  text: { component: TextStyleSection, sep: false },
  font: { component: FontSection, sep: true },
  fill: { component: FillSection, sep: true },
  stepType: { component: StepOptions, sep: true },
  magnifier: { component: MagnifierOptions, sep: true },
  color: { component: ColourSection, sep: true },
  emoji: { component: EmojiOptions, sep: true },
  aiEraseRegion: { component: AiEraseRegionSection, sep: false },
};

// The groups of a section list as they stand on the bar, with their separators; the first
// group shown never starts with one.
export function barGroups(sections: readonly SubbarSection[], views = SECTION_VIEWS): Array<{ section: SubbarSection; view: SectionView; sep: boolean }> {
  const out: Array<{ section: SubbarSection; view: SectionView; sep: boolean }> = [];
  for (const section of SECTION_ORDER) {
    const view = views[section];
    if (!view || !sections.includes(section)) continue;
    out.push({ section, view, sep: view.sep && out.length > 0 });
  }
  return out;
}
