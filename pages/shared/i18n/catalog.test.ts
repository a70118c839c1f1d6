// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { fakeNative } from '../testing/fake-native';
import { pageI18n, setLocale, translate } from './catalog';
import { loadLanguage } from './load-language';

const root = () => document.documentElement;

describe('setLocale', () => {
  beforeEach(() => setLocale('en'));

  it('turns the document right-to-left for Arabic only', () => {
    setLocale('ar');
    expect([root().lang, root().dir, root().classList.contains('rtl')]).toEqual(['ar', 'rtl', true]);
    setLocale('en');
    expect([root().lang, root().dir, root().classList.contains('rtl')]).toEqual(['en', 'ltr', false]);
  });

  it('makes anything that is not a UI language English', () => {
    setLocale('de');
    expect(setLocale('fr-FR')).toBe('en');
    expect(pageI18n.locale.value).toBe('en');
    expect(root().lang).toBe('en');
  });

  // The English fallback for a language without a table is covered in lookup.test.ts.
  it('switches translations at once', () => {
    setLocale('ar');
    expect(translate('common.cancel')).toBe('إلغاء');
    expect(translate('qr.history', { n: 2 })).toBe('السجل (2)');
    setLocale('en');
    expect(translate('common.cancel')).toBe('Cancel');
    expect(translate('qr.history', { n: 2 })).toBe('History (2)');
  });
});

describe('loadLanguage', () => {
  beforeEach(() => setLocale('en'));

  it('maps "system" through the user locale', async () => {
    const native = fakeNative({ get_language: () => 'system', get_system_locale: () => 'zh_HK' });
    expect(await loadLanguage(native.call)).toBe('zh-TW');
    expect(pageI18n.locale.value).toBe('zh-TW');
  });

  it('takes a stored code without asking for the locale', async () => {
    const native = fakeNative({ get_language: () => 'ar' });
    expect(await loadLanguage(native.call)).toBe('ar');
    expect(native.commands('get_system_locale')).toHaveLength(0);
    expect(root().dir).toBe('rtl');
  });

  it("uses the web view's language when the locale is empty or unreadable", async () => {
    const spy = vi.spyOn(navigator, 'language', 'get').mockReturnValue('ko-KR');
    try {
      const failing = fakeNative({ get_language: () => '', get_system_locale: () => { throw new Error('x'); } });
      expect(await loadLanguage(failing.call)).toBe('ko');
      setLocale('en');
      const empty = fakeNative({ get_language: () => 'system', get_system_locale: () => '' });
      expect(await loadLanguage(empty.call)).toBe('ko');
    } finally {
      spy.mockRestore();
    }
  });

  it('shows English when the preference cannot be read', async () => {
    setLocale('ja');
    const native = fakeNative({});
    expect(await loadLanguage(native.call)).toBe('en');
    expect(root().lang).toBe('en');
  });
});
