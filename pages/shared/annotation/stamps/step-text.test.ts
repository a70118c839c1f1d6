import { describe, expect, it } from 'vitest';

import { stepText } from './step-text';

describe('stepText', () => {
  it.each([
    ['arabic', 'upper', 1, '1'], ['arabic', 'upper', 99999, '99999'],
    ['letter', 'upper', 1, 'A'], ['letter', 'upper', 26, 'Z'], ['letter', 'upper', 27, 'AA'], ['letter', 'upper', 28, 'AB'],
    ['letter', 'upper', 52, 'AZ'], ['letter', 'upper', 53, 'BA'], ['letter', 'upper', 702, 'ZZ'], ['letter', 'upper', 703, 'AAA'],
    ['letter', 'lower', 27, 'aa'],
    ['roman', 'upper', 4, 'IV'], ['roman', 'upper', 9, 'IX'], ['roman', 'upper', 1994, 'MCMXCIV'], ['roman', 'upper', 3999, 'MMMCMXCIX'],
    ['roman', 'upper', 4000, 'MMMM'], ['roman', 'lower', 14, 'xiv'],
    ['cjk', 'upper', 1, '一'], ['cjk', 'upper', 10, '十'], ['cjk', 'upper', 15, '十五'], ['cjk', 'upper', 20, '二十'],
    ['cjk', 'upper', 101, '一百零一'], ['cjk', 'upper', 110, '一百一十'], ['cjk', 'upper', 1010, '一千零一十'],
    ['cjk', 'upper', 10001, '一万零一'], ['cjk', 'upper', 100010, '十万零一十'], ['cjk', 'upper', 110000, '十一万'],
    ['cjk', 'upper', 100000001, '一亿零一'], ['cjk', 'upper', 123456789, '一亿二千三百四十五万六千七百八十九'],
    ['cjkUpper', 'upper', 10, '拾'], ['cjkUpper', 'upper', 15, '拾伍'], ['cjkUpper', 'upper', 110, '壹佰壹拾'],
    ['cjkUpper', 'upper', 10001, '壹萬零壹'],
    ['greek', 'upper', 1, 'Α'], ['greek', 'upper', 24, 'Ω'], ['greek', 'upper', 25, 'Α'], ['greek', 'lower', 25, 'α'], ['greek', 'lower', 18, 'σ'],
    ['ganzhi', 'gan', 1, '甲'], ['ganzhi', 'gan', 10, '癸'], ['ganzhi', 'gan', 11, '甲'],
    ['ganzhi', 'zhi', 12, '亥'], ['ganzhi', 'zhi', 13, '子'],
    ['unknown', 'upper', 7, '7'],
  ])('%s/%s %i → %s', (type, variant, value, want) => {
    expect(stepText(value, type, variant)).toBe(want);
  });
});
