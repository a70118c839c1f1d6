// The opacity written in a colour text, as the colour tile of the option bar shows it.

const clamp01 = (v: number) => Math.max(0, Math.min(1, v));

function alphaValue(part: string): number {
  const t = part.trim();
  const v = parseFloat(t);
  if (!Number.isFinite(v)) return 1;
  return clamp01(t.endsWith('%') ? v / 100 : v);
}

// #RGBA and #RRGGBBAA give their alpha digits / 255; rgba() and hsla(), and rgb() or hsl()
// written with a slash, give their last value; anything else is opaque.
export function colourAlpha(colour: string): number {
  const c = colour.trim();
  const hex = /^#([0-9a-f]{4}|[0-9a-f]{8})$/i.exec(c);
  if (hex) {
    const digits = hex[1].length === 4 ? hex[1][3].repeat(2) : hex[1].slice(6);
    return parseInt(digits, 16) / 255;
  }
  const fn = /^(rgba?|hsla?)\((.*)\)$/i.exec(c);
  if (!fn) return 1;
  const body = fn[2];
  if (body.includes('/')) return alphaValue(body.slice(body.lastIndexOf('/') + 1));
  const parts = body.split(',');
  if (fn[1].length === 4 && parts.length === 4) return alphaValue(parts[3]);
  return 1;
}
