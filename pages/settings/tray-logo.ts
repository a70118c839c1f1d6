// The tray icon's logo as the settings page previews it: four quadrant pieces, each filled
// from its own colour pair (one colour is a flat fill), drawn in a 24 × 24 view box.

export type PieceFill = readonly [string] | readonly [string, string];

// Pieces in the order top-right, bottom-right, bottom-left, top-left.
export const LOGO_PIECES = [
  'M12.9999.0712891V11.0004h6v-4c0-3.52647-2.6077-6.443881-6-6.9291109Z',
  'M23.929 13.0004H12.9999v6h4c3.5265 0 6.4439-2.6077 6.9291-6Z',
  'M10.9999 23.9295V13.0004l-5.99999 0v4c0 3.5265 2.60771 6.4439 5.99999 6.9291Z',
  'M.0708008 11.0004H10.9999v-6H6.99991c-3.52647 0-6.443879 2.60771-6.9291092 6Z',
] as const;

const flat = (colour: string): readonly PieceFill[] => [[colour], [colour], [colour], [colour]];

// The same colourings as the tray's own pictures; "01" and "02" are the black and white
// logos of the "auto" theme, "07" the default green one.
export const LOGO_COLOURS: Readonly<Record<string, readonly PieceFill[]>> = {
  '01': flat('#000000'),
  '02': flat('#FFFFFF'),
  '03': [['#7AD9C3'], ['#69D6C7'], ['#58D5C6'], ['#8ADDC7']],
  '04': [['#F39BC4'], ['#AFC5F4'], ['#F5A0BC'], ['#C6CEF7']],
  '05': [['#7357E8', '#5140B8'], ['#2F87F2', '#3E69E5'], ['#2B92E8', '#4559D7'], ['#6E61E8', '#4D4CB9']],
  '06': [['#FF8B2B', '#FF3F76'], ['#FFD21E', '#FF9A31'], ['#FF9B30', '#FF6A37'], ['#FF7B22', '#FF3E82']],
  '07': [['#70D53C', '#42B950'], ['#29D2B4', '#24BEBB'], ['#35C764', '#26B659'], ['#A7DD2B', '#58C83C']],
  '08': [['#26C9E9', '#119EDD'], ['#248AEF', '#2877D9'], ['#1B92F0', '#237BDD'], ['#42D1E8', '#1CA9DB']],
  '09': [['#E8D49E', '#A89A84'], ['#D5B46A', '#A87427'], ['#D3A13B', '#9D6D22'], ['#E6BD61', '#B78A33']],
  '10': [['#3A3D92', '#22285F'], ['#0F8B9D', '#087081'], ['#244A70', '#17344E'], ['#38459A', '#282D71']],
};

// Which colouring the preview shows, or null when there is none for a stored colour id.
export function trayPreviewId(mode: 'default' | 'auto' | 'custom', colourId: string, light: boolean): string | null {
  if (mode === 'auto') return light ? '01' : '02';
  if (mode === 'default') return '07';
  return Object.hasOwn(LOGO_COLOURS, colourId) ? colourId : null;
}
