// Line icons of the mosaic, magnifier, step and emoji tools and of their options, in the
// bar icons' 24 × 24 box.
const CIRCLE = 'M12 5a7 7 0 1 1 0 14 7 7 0 0 1 0-14z';

export const FX_ICONS = {
  mosaic: ['M4 4h16v16H4z', 'M4 12h16', 'M12 4v16', { fill: 'M4 4h8v8H4z' }, { fill: 'M12 12h8v8h-8z' }],
  mosaicKind: ['M5 5h14v14H5z', { fill: 'M5 5h4.7v4.7H5z' }, { fill: 'M14.3 5H19v4.7h-4.7z' }, { fill: 'M9.7 9.7h4.6v4.6H9.7z' }, { fill: 'M5 14.3h4.7V19H5z' }, { fill: 'M14.3 14.3H19V19h-4.7z' }],
  blurKind: ['M12 4c3 4 6 7.5 6 10.5a6 6 0 0 1-12 0C6 11.5 9 8 12 4z', 'M9 15a3 3 0 0 0 3 3'],
  magnifier: ['M10.5 4a6.5 6.5 0 1 1 0 13 6.5 6.5 0 0 1 0-13z', 'M15.3 15.3 20 20', 'M8 10.5h5', 'M10.5 8v5'],
  borderSolid: [CIRCLE],
  borderDashed: ['M19.00 12.00A7 7 0 0 1 17.66 16.11', 'M15.50 18.06A7 7 0 0 1 11.27 18.96', 'M8.50 18.06A7 7 0 0 1 5.61 14.85', 'M5.00 12.00A7 7 0 0 1 6.34 7.89', 'M8.50 5.94A7 7 0 0 1 12.73 5.04', 'M15.50 5.94A7 7 0 0 1 18.39 9.15'],
  step: ['M12 3.5a8.5 8.5 0 1 1 0 17 8.5 8.5 0 0 1 0-17z', 'M10.3 9.3 12.5 7.8v8.7'],
  emoji: ['M12 3.5a8.5 8.5 0 1 1 0 17 8.5 8.5 0 0 1 0-17z', 'M8.5 14a4 4 0 0 0 7 0', { fill: 'M9 8.6a1.2 1.2 0 1 1 0 2.4 1.2 1.2 0 0 1 0-2.4z' }, { fill: 'M15 8.6a1.2 1.2 0 1 1 0 2.4 1.2 1.2 0 0 1 0-2.4z' }],
  restart: ['M5.5 12a6.5 6.5 0 1 0 2-4.7', 'M7 3.8v3.7h3.7'],
} as const;
