// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { setLocale } from '../i18n/catalog';
import { DEFAULT_RECENT_EMOJIS, SUBBAR_SECTIONS, STEP_TYPES, defaultStepVariant, stepTypeTooltip, translationLanguageLabel } from './annotator-tables';
import { YOUDAO_LANGUAGES } from './translation-languages';
import { captureTips, createAnnotatorStore, pushRecentEmoji } from './annotator-store';
import { loadRecentEmojis } from './recent-emojis';

const many = Array.from({ length: 20 }, (_, i) => String.fromCodePoint(0x1f600 + i));

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe('recent emojis', () => {
  it.each([
    ['a list of 20', JSON.stringify(many), many.slice(0, 16)],
    ['not JSON', '[oops', DEFAULT_RECENT_EMOJIS],
    ['an empty list', '[]', DEFAULT_RECENT_EMOJIS],
    ['an object', '{"a":1}', DEFAULT_RECENT_EMOJIS],
    ['mixed members', '["🔥", 3, null, "✅"]', ['🔥', '✅']],
    ['only non-texts', '[1, 2]', []],
  ])('stored %s', (_, stored, expected) => {
    localStorage.setItem('vantrix.emoji.recent', stored);
    expect(loadRecentEmojis()).toEqual(expected);
  });

  it('takes over the former list once', () => {
    localStorage.setItem('corvx.emoji.recent', '["🚀","👀"]');
    expect(createAnnotatorStore().recentEmojis).toEqual(['🚀', '👀']);
    expect(localStorage.getItem('vantrix.emoji.recent')).toBe('["🚀","👀"]');
  });

  it('moves a picked emoji to the front and remembers only the new key', () => {
    localStorage.setItem('corvx.emoji.recent', '["a","b","c","d"]');
    const store = createAnnotatorStore();
    pushRecentEmoji('c', store);
    expect(store.recentEmojis).toEqual(['c', 'a', 'b', 'd']);
    pushRecentEmoji('', store);
    expect(store.recentEmojis).toEqual(['c', 'a', 'b', 'd']);
    expect(JSON.parse(localStorage.getItem('vantrix.emoji.recent')!)).toEqual(['c', 'a', 'b', 'd']);
    expect(localStorage.getItem('corvx.emoji.recent')).toBe('["a","b","c","d"]');
  });

  it('keeps at most 16 and survives a storage failure', () => {
    localStorage.setItem('vantrix.emoji.recent', JSON.stringify(many.slice(0, 16)));
    const store = createAnnotatorStore();
    vi.stubGlobal('localStorage', {
      getItem: () => null,
      setItem: () => {
        throw new Error('full');
      },
    });
    pushRecentEmoji('🍀', store);
    expect(store.recentEmojis).toHaveLength(16);
    expect(store.recentEmojis[0]).toBe('🍀');
    expect(store.recentEmojis).not.toContain(many[15]);
  });
});

describe('store', () => {
  it('starts with its documented values', () => {
    const s = createAnnotatorStore();
    expect(s.phase).toBe('select');
    expect(s.curColor).toBe('#ED1C24');
    expect(s.widths).toEqual({ shape: 3, arrow: 3, pen: 3, highlighter: 3, step: 3, eraser: 30 });
    expect(s.qr.selected).toBe(-1);
    expect(s.loupe.coord).toBe('(0, 0)');
    expect(s.recSave.ext).toBe('mp4');
    expect(s.tipText).toBe('Window mode: click inside the dashed box to select that window, or drag to select freely · Esc to cancel');
  });

  it('gives each page its own record', () => {
    const a = createAnnotatorStore();
    const b = createAnnotatorStore();
    a.widths.pen = 9;
    a.qr.history.push({ text: 'x', isUrl: false, time: '10:00:00' });
    expect(b.widths.pen).toBe(3);
    expect(b.qr.history).toEqual([]);
  });

  it('reads capture tips in the language current at the moment of reading', () => {
    setLocale('en');
    expect(captureTips.recStarting).toBe('Starting recording…');
    setLocale('ar');
    expect(captureTips.loadFail).toBe('تعذّر تحميل لقطة الشاشة');
    setLocale('en');
  });
});

describe('option tables', () => {
  it('have an option bar for every tool but the eraser', () => {
    expect(SUBBAR_SECTIONS.eraser).toBeUndefined();
    expect(SUBBAR_SECTIONS.text).toEqual(['text', 'font', 'color']);
  });

  it('step types carry their tip and variant rules', () => {
    const letter = STEP_TYPES.find((t) => t.key === 'letter')!;
    expect(stepTypeTooltip(letter)).toBe('英文字母：A B C / a b c');
    expect(defaultStepVariant('ganzhi')).toBe('gan');
    expect(defaultStepVariant('cjk')).toBe('upper');
  });

  it('label translation languages by message, else by the built-in names', () => {
    const msg = (k: string) => (k === 'settings.ai.langs.en' ? 'English!' : undefined);
    const [en, km] = ['en', 'km'].map((c) => YOUDAO_LANGUAGES.find((l) => l.code === c)!);
    expect(translationLanguageLabel(en, 'de', msg)).toBe('English!');
    expect(translationLanguageLabel(km, 'en', msg)).toBe('Khmer');
    expect(translationLanguageLabel(km, 'ja', msg)).toBe('高棉语');
  });
});
