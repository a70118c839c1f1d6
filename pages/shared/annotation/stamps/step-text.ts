// The label of a step badge in each numbering system.
import type { StepTypeKey, StepVariantKey } from '../../store/annotator-tables';

const ROMAN: ReadonlyArray<[number, string]> = [
  [1000, 'M'], [900, 'CM'], [500, 'D'], [400, 'CD'], [100, 'C'], [90, 'XC'],
  [50, 'L'], [40, 'XL'], [10, 'X'], [9, 'IX'], [5, 'V'], [4, 'IV'], [1, 'I'],
];

function letters(v: number): string {
  let out = '';
  for (let n = v; n > 0; n = Math.floor((n - 1) / 26)) out = String.fromCharCode(65 + ((n - 1) % 26)) + out;
  return out;
}

function roman(v: number): string {
  let out = '';
  let n = v;
  for (const [value, sym] of ROMAN) {
    while (n >= value) {
      out += sym;
      n -= value;
    }
  }
  return out;
}

interface CjkDigits { digits: string; places: [string, string, string]; groups: [string, string, string] }
const CJK: CjkDigits = { digits: '零一二三四五六七八九', places: ['十', '百', '千'], groups: ['', '万', '亿'] };
const CJK_UPPER: CjkDigits = { digits: '零壹贰叁肆伍陆柒捌玖', places: ['拾', '佰', '仟'], groups: ['', '萬', '億'] };

// One group of four digits, thousands first; zeros between written digits collapse to one 零.
function cjkGroup(n: number, d: CjkDigits): string {
  let out = '';
  let zero = false;
  for (let place = 3; place >= 0; place--) {
    const digit = Math.floor(n / 10 ** place) % 10;
    if (digit === 0) {
      if (out) zero = true;
      continue;
    }
    if (zero) out += d.digits[0];
    zero = false;
    out += d.digits[digit] + (place > 0 ? d.places[place - 1] : '');
  }
  return out;
}

function cjk(v: number, d: CjkDigits): string {
  const groups: number[] = [];
  for (let n = v; n > 0; n = Math.floor(n / 10000)) groups.push(n % 10000);
  let out = '';
  for (let i = groups.length - 1; i >= 0; i--) {
    const g = groups[i];
    if (g === 0) continue;
    if (out && g < 1000) out += d.digits[0];
    out += cjkGroup(g, d) + (d.groups[i] ?? '');
  }
  const leadingTen = d.digits[1] + d.places[0];
  return out.startsWith(leadingTen) ? out.slice(1) : out;
}

const GREEK_LOWER = 'αβγδεζηθικλμνξοπρστυφχψω';
const GREEK_UPPER = 'ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ';
const STEMS = '甲乙丙丁戊己庚辛壬癸';
const BRANCHES = '子丑寅卯辰巳午未申酉戌亥';

const cycle = (set: string, v: number) => set[(v - 1) % set.length];
const lowerIf = (text: string, variant: StepVariantKey) => (variant === 'lower' ? text.toLowerCase() : text);

export function stepText(value: number, type: StepTypeKey | string, variant: StepVariantKey | string): string {
  const v = Math.max(1, Math.floor(value));
  switch (type) {
    case 'letter': return lowerIf(letters(v), variant as StepVariantKey);
    case 'roman': return lowerIf(roman(v), variant as StepVariantKey);
    case 'cjk': return cjk(v, CJK);
    case 'cjkUpper': return cjk(v, CJK_UPPER);
    case 'greek': return cycle(variant === 'lower' ? GREEK_LOWER : GREEK_UPPER, v);
    case 'ganzhi': return cycle(variant === 'zhi' ? BRANCHES : STEMS, v);
    default: return String(v);
  }
}
