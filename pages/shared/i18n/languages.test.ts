import { describe, expect, it } from 'vitest';

import { isLanguageCode, mapLocaleToLanguage, resolveLanguage } from './languages';

describe('mapLocaleToLanguage', () => {
  it.each([
    ['zh_HK', 'zh-TW'],
    ['zh-Hans-HK', 'zh-TW'], // whole part "hk"
    ['zh-Hant', 'zh-TW'],
    ['ZH_mo', 'zh-TW'],
    ['zh-TW', 'zh-TW'],
    ['zh-twn', 'zh-CN'], // "tw" only counts as a whole part
    ['zh-CN', 'zh-CN'],
    ['zh-SG', 'zh-CN'],
    ['zh', 'zh-CN'],
    ['pt-PT', 'pt-BR'],
    ['es-419', 'es'],
    ['ja-JP', 'ja'],
    ['ar_EG', 'ar'],
    ['sv-FI', 'sv'],
    ['en-GB', 'en'],
    ['hi-IN', 'en'],
    ['', 'en'],
    [undefined, 'en'],
    [null, 'en'],
  ] as const)('%s → %s', (locale, code) => {
    expect(mapLocaleToLanguage(locale)).toBe(code);
  });
});

describe('resolveLanguage', () => {
  it('takes a stored code as it is', () => {
    expect(resolveLanguage('zh-TW', 'en-US', 'fr-FR')).toBe('zh-TW');
  });
  it('maps the user locale when the setting is not a code', () => {
    expect(resolveLanguage('system', 'zh_HK', 'fr-FR')).toBe('zh-TW');
    expect(resolveLanguage('fr-FR', 'de-DE', 'en-US')).toBe('de');
  });
  it("falls back to the web view's own language, then English", () => {
    expect(resolveLanguage('system', '', 'ko-KR')).toBe('ko');
    expect(resolveLanguage('system', null, '')).toBe('en');
  });
  it('compares codes exactly', () => {
    expect(isLanguageCode('pt-BR')).toBe(true);
    expect(isLanguageCode('pt-br')).toBe(false);
    expect(isLanguageCode('pt')).toBe(false);
  });
});
