import { describe, expect, it } from 'vitest';

import en from './locales/en.json';
import { fillPlaceholders, lookupMessage, type MessageTree } from './lookup';

const tables: Record<string, MessageTree> = {
  en: en as MessageTree,
  ar: { common: { ok: 'حسنا' }, x: { pipes: 'a | b | {n} items', linked: '@:common.ok and @.lower:x ' } },
};
const t = (lang: string, key: string, args?: Record<string, unknown>) => lookupMessage(tables, lang, 'en', key, args);

describe('message lookup', () => {
  it('shows every character but {name} as written', () => {
    expect(t('en', 'recsave.illegalName')).toBe('File name cannot contain \\ / : * ? " < > | or end with a dot/space');
    expect(t('ar', 'x.pipes', { n: 2 })).toBe('a | b | 2 items');
    expect(t('ar', 'x.linked')).toBe('@:common.ok and @.lower:x ');
    expect(fillPlaceholders('50% $HOME <b>{ name }</b> {{name}}', { name: 'N' })).toBe('50% $HOME <b>{ name }</b> {N}');
  });

  it('fills placeholders by kind and drops missing or empty ones', () => {
    expect(t('en', 'qr.countSuffix', { n: 3 })).toBe(' (3)');
    expect(t('en', 'settings.msg.setFail')).toBe('Failed: ');
    expect(t('en', 'settings.msg.setFail', { msg: '' })).toBe('Failed: ');
    expect(t('en', 'settings.ai.usageTotal', { total: 1.5, limit: 1e21 })).toBe('Total 1.5 / 1000000000000000000000');
    expect(fillPlaceholders('{v}', { v: [1, 'a'] })).toBe('[\n  1,\n  "a"\n]');
    expect(fillPlaceholders('{v}', { v: { a: 1 } })).toBe('{\n  "a": 1\n}');
    expect(fillPlaceholders('{v}/{w}', { v: null, w: false })).toBe('/false');
    expect(fillPlaceholders('{name}', { name: '{msg}' }, )).toBe('{msg}'); // no second pass
  });

  it('falls back to English, then to the key itself', () => {
    expect(t('ar', 'common.ok')).toBe('حسنا');
    expect(t('ar', 'common.cancel')).toBe('Cancel');
    expect(t('ja', 'common.cancel')).toBe('Cancel'); // no Japanese table yet
    expect(t('en', 'no.such.key')).toBe('no.such.key');
    expect(t('en', 'settings.ai.langs')).toBe('settings.ai.langs'); // a group is not a text
    expect(t('en', 'common.ok.deeper')).toBe('common.ok.deeper');
    expect(t('en', 'constructor')).toBe('constructor');
  });
});
