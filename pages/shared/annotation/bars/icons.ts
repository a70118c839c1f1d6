// Line icons of the bars, drawn in a 24 × 24 box with the current text colour: stroked at
// width 1.8 with round caps and joins; parts marked filled are filled instead.
import { defineComponent, h } from 'vue';

import { FX_ICONS } from './fx-icons';

type Part = string | { fill: string };

const ELLIPSE = 'M12 6c4.4 0 8 2.7 8 6s-3.6 6-8 6-8-2.7-8-6 3.6-6 8-6z';
const RECT = 'M4 6h16v12H4z';
const HEAD_END = { fill: 'M19.5 4.5 17.3 13 11 6.7z' };

export const ICONS: Record<string, readonly Part[]> = {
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

const CIRCLE = 'M12 3.5a8.5 8.5 0 1 1 0 17 8.5 8.5 0 0 1 0-17z';
const dot = (x: number, y: number) => ({ fill: `M${x} ${y - 1.3}a1.3 1.3 0 1 1 0 2.6 1.3 1.3 0 0 1 0-2.6z` });

// The tools that came later, the text styles, the grip and the actions on the region.
Object.assign(ICONS, {
  mosaic: ['M4 4h16v16H4z', 'M4 9.3h16', 'M4 14.7h16', 'M9.3 4v16', 'M14.7 4v16', { fill: 'M4 4h5.3v5.3H4zM14.7 4H20v5.3h-5.3zM9.3 9.3h5.4v5.4H9.3zM4 14.7h5.3V20H4zM14.7 14.7H20V20h-5.3z' }],
  text: ['M5 7V4.5h14V7', 'M12 4.5v15', 'M9 19.5h6'],
  step: [CIRCLE, 'M10.2 9.2 12.6 7.5v9'],
  emoji: [CIRCLE, dot(9, 10), dot(15, 10), 'M8.5 14a4 4 0 0 0 7 0'],
  magnifier: ['M10.5 4a6.5 6.5 0 1 1 0 13 6.5 6.5 0 0 1 0-13z', 'M15.3 15.3 20 20', 'M10.5 8v5', 'M8 10.5h5'],
  grip: [dot(9, 6.5), dot(15, 6.5), dot(9, 12), dot(15, 12), dot(9, 17.5), dot(15, 17.5)],
  bold: ['M7 5h5.5a3.5 3.5 0 0 1 0 7H7z', 'M7 12h6.5a3.5 3.5 0 0 1 0 7H7z'],
  italic: ['M10 5h8', 'M6 19h8', 'M14 5l-4 14'],
  outline: ['M4.5 20 12 3.5 19.5 20', 'M8.3 14h7.4', 'M9.5 20 12 14.5 14.5 20'],
  underline: ['M7 4v7a5 5 0 0 0 10 0V4', 'M5 20h14'],
  strike: ['M16.5 7.5C16 5.8 14.3 4.5 12 4.5c-2.6 0-4.5 1.5-4.5 3.5 0 1.6 1.1 2.6 3 3.2', 'M4 12h16', 'M15.8 14.5c.5.6.7 1.2.7 1.9 0 2-2 3.6-4.5 3.6-2.4 0-4.2-1.2-4.7-3'],
  cutout: ['M6.5 4a2.5 2.5 0 1 1 0 5 2.5 2.5 0 0 1 0-5z', 'M6.5 15a2.5 2.5 0 1 1 0 5 2.5 2.5 0 0 1 0-5z', 'M8.6 8.2 19 17', 'M8.6 15.8 19 7'],
  aiErase: ['M8 20 4.2 16.2a1.5 1.5 0 0 1 0-2.1l7-7a1.5 1.5 0 0 1 2.1 0l3.8 3.8a1.5 1.5 0 0 1 0 2.1L11 20z', 'M11 20h8', { fill: 'M18 3l.9 2.1L21 6l-2.1.9L18 9l-.9-2.1L15 6l2.1-.9z' }],
  translate: ['M4 5h8', 'M8 3.5V5', 'M10.5 5c-.8 3.5-3 6-6 7.5', 'M6 8.5c1.2 1.8 3 3.2 5 4', 'M12.5 20.5l4-9 4 9', 'M14 17h5'],
  extract: ['M4 8V4h4', 'M16 4h4v4', 'M20 16v4h-4', 'M8 20H4v-4', 'M8 9h8', 'M8 12h8', 'M8 15h5'],
  lasso: ['M12 5c4.4 0 8 2 8 4.5S16.4 14 12 14s-8-2-8-4.5S7.6 5 12 5z', 'M7 13c-1 1.5-.5 3.5 1.5 4 1.5.4 2-1 1-2', 'M8.5 17c.5 1.5 0 2.5-1 3'],
});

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
