// File names from a template: text between two "$" signs has its date tokens replaced by
// the local time; everything else is copied as written. Nothing in the result is checked.

export const DEFAULT_FILE_NAME_TEMPLATE = 'Vantrix_$yyyy-MM-dd_HH-mm-ss$.png';

const pad = (n: number, width: number) => String(n).padStart(width, '0');

// Tried in this order at each position; the first that starts there wins.
const TOKENS: ReadonlyArray<readonly [string, (d: Date) => string]> = [
  ['yyyy', (d) => String(d.getFullYear())],
  ['yy', (d) => pad(d.getFullYear() % 100, 2)],
  ['MM', (d) => pad(d.getMonth() + 1, 2)],
  ['dd', (d) => pad(d.getDate(), 2)],
  ['HH', (d) => pad(d.getHours(), 2)],
  ['mm', (d) => pad(d.getMinutes(), 2)],
  ['ss', (d) => pad(d.getSeconds(), 2)],
  ['SSS', (d) => pad(d.getMilliseconds(), 3)],
];

function expandGroup(group: string, now: Date): string {
  let out = '';
  let i = 0;
  while (i < group.length) {
    const token = TOKENS.find(([t]) => group.startsWith(t, i));
    if (token) {
      out += token[1](now);
      i += token[0].length;
    } else {
      out += group[i];
      i += 1;
    }
  }
  return out;
}

export function formatFileName(template?: string | null, now: Date = new Date()): string {
  const tpl = template ? template : DEFAULT_FILE_NAME_TEMPLATE;
  let out = '';
  let i = 0;
  while (i < tpl.length) {
    const open = tpl.indexOf('$', i);
    if (open < 0) return out + tpl.slice(i);
    const close = tpl.indexOf('$', open + 1);
    if (close < 0) return out + tpl.slice(i);
    out += tpl.slice(i, open) + expandGroup(tpl.slice(open + 1, close), now);
    i = close + 1;
  }
  return out;
}

// The trailing extension in lower case ("png" when there is none); it decides the format.
export function templateExtension(template?: string | null): string {
  const m = /\.([A-Za-z0-9]+)\s*$/.exec(template ?? '');
  return m ? m[1].toLowerCase() : 'png';
}
