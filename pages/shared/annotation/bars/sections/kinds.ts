// The kind groups of the option bar: shape, arrow, highlighter and the AI-erase region.
import { defineComponent, h } from 'vue';

import type { AnnotatorStore } from '../../../store/annotator-store';
import type { AnnotationEngine } from '../../engine/engine';
import KindSection from './KindSection.vue';

interface KindChoice { value: string; icon: string; tip: string }

interface KindGroup {
  name: string;
  current(s: AnnotatorStore): string;
  choose(eng: AnnotationEngine, v: string): void;
  options: readonly KindChoice[];
}

function kindView(g: KindGroup) {
  return defineComponent({
    props: { engine: { type: Object as () => AnnotationEngine, required: true } },
    setup(props) {
      return () => h(KindSection, {
        name: g.name, current: g.current(props.engine.store), options: g.options, onChoose: (v: string) => g.choose(props.engine, v),
      });
    },
  });
}

export const ShapeKindSection = kindView({
  name: 'shape', current: (s) => s.shapeKind, choose: (e, v) => e.setters.setShapeKind(v as 'rect' | 'ellipse'),
  options: [{ value: 'rect', icon: 'rect', tip: 'subbar.rect' }, { value: 'ellipse', icon: 'ellipse', tip: 'subbar.ellipse' }],
});

export const ArrowKindSection = kindView({
  name: 'arrow', current: (s) => s.arrowKind, choose: (e, v) => e.setters.setArrowKind(v as AnnotatorStore['arrowKind']),
  options: [
    { value: 'line', icon: 'arrowLine', tip: 'subbar.line' },
    { value: 'single', icon: 'arrowSingle', tip: 'subbar.arrowSingle' },
    { value: 'plain', icon: 'arrowPlain', tip: 'subbar.arrowPlain' },
    { value: 'double', icon: 'arrowDouble', tip: 'subbar.arrowDouble' },
  ],
});

export const HighlighterKindSection = kindView({
  name: 'highlighter', current: (s) => s.highlighterKind, choose: (e, v) => e.setters.setHighlighterKind(v as 'rect' | 'brush'),
  options: [{ value: 'rect', icon: 'rect', tip: 'subbar.hlRect' }, { value: 'brush', icon: 'highlighter', tip: 'subbar.hlBrush' }],
});

export const AiEraseRegionKinds = kindView({
  name: 'ai-erase', current: (s) => s.aiEraseRegion, choose: (e, v) => e.setters.setAiEraseRegion(v as AnnotatorStore['aiEraseRegion']),
  options: [
    { value: 'brush', icon: 'pen', tip: 'subbar.brush' },
    { value: 'rect', icon: 'rect', tip: 'subbar.rectSelect' },
    { value: 'lasso', icon: 'lasso', tip: 'subbar.lasso' },
  ],
});
