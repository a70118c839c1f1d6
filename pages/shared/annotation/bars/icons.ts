// Line icons of the bars, drawn in a 24 × 24 box with the current text colour: stroked at
// width 1.8 with round caps and joins; parts marked filled are filled instead.
import { defineComponent, h } from 'vue';

import { FX_ICONS } from './fx-icons';

type Part = string | { fill: string };

const ELLIPSE = 'M12 6c4.4 0 8 2.7 8 6s-3.6 6-8 6-8-2.7-8-6 3.6-6 8-6z';
const RECT = 'M4 6h16v12H4z';
const HEAD_END = { fill: 'M19.5 4.5 17.3 13 11 6.7z' };

export const ICONS: Readonly<Record<string, readonly Part[]>> = {
  shape: ['M3.5 4.5h10v8h-10z', 'M15.5 10.5a4.5 4.5 0 1 1 0 9 4.5 4.5 0 0 1 0-9z'],
  rect: [RECT],
  ellipse: [ELLIPSE],
  fillRect: [{ fill: RECT }],
  fillEllipse: [{ fill: ELLIPSE }],
  arrow: ['M5 19 18 6', 'M10 5.5h8.5V14'],
  arrowLine: ['M5 19 19 5'],
  arrowSingle: ['M5 19 15.5 8.5', HEAD_END],
  arrowPlain: [{ fill: 'M4 20 15 8l1 1z' }, HEAD_END],
  arrowDouble: ['M8.5 15.5 15.5 8.5', HEAD_END, { fill: 'M4.5 19.5 6.7 11 13 17.3z' }],
  pen: ['M4 20l1-4.5L16 4.5l3.5 3.5L8.5 19z', 'M14 7l3 3'],
  highlighter: ['M5 20h14', 'M7 16.5l1.5-5L16 4l4 4-7.5 7.5z', 'M8.5 11.5l4 4'],
  eraser: ['M9 20 4.2 15.2a1.5 1.5 0 0 1 0-2.1l8.9-8.9a1.5 1.5 0 0 1 2.1 0l4.7 4.7a1.5 1.5 0 0 1 0 2.1L11 20z', 'M8 9.5l6.5 6.5', 'M11 20h9'],
  undo: ['M4.5 9.5h10.5a4.5 4.5 0 0 1 0 9H9', 'M8 5.5l-3.5 4 3.5 4'],
  redo: ['M19.5 9.5H9a4.5 4.5 0 0 0 0 9h6', 'M16 5.5l3.5 4-3.5 4'],
  close: ['M6.5 6.5l11 11', 'M17.5 6.5l-11 11'],
  confirm: ['M5 12.5l4.5 4.5L19 7'],
  pin: ['M9 4h6l-1 5.5 3 2.5H7l3-2.5z', 'M12 12v8'],
  save: ['M5 4h11l3 3v13H5z', 'M8.5 4v4.5h6V4', 'M8 20v-6h8v6'],
  ...FX_ICONS,
};

export const BarIcon = defineComponent({
  name: 'BarIcon',
  props: { name: { type: String, required: true } },
  setup(props) {
    return () =>
      h('svg', {
        viewBox: '0 0 24 24', width: 20, height: 20, fill: 'none', stroke: 'currentColor', 'stroke-width': 1.8,
        'stroke-linecap': 'round', 'stroke-linejoin': 'round', 'aria-hidden': 'true',
      }, (ICONS[props.name] ?? []).map((p) =>
        typeof p === 'string' ? h('path', { d: p }) : h('path', { d: p.fill, fill: 'currentColor', stroke: 'none' })));
  },
});
