// The UI languages and how a stored preference or a locale name becomes one of them.

export const supportedLanguages = [
  'en', 'zh-CN', 'zh-TW', 'ja', 'pt-BR', 'es', 'de', 'fr', 'it', 'ko', 'ru', 'ar', 'nl', 'pl', 'sv',
] as const;

export type LanguageCode = (typeof supportedLanguages)[number];

export const DEFAULT_LANGUAGE: LanguageCode = 'en';

export function isLanguageCode(value: unknown): value is LanguageCode {
  return typeof value === 'string' && (supportedLanguages as readonly string[]).includes(value);
}

const PREFIXES: ReadonlyArray<[string, LanguageCode]> = [
  ['ja', 'ja'], ['pt', 'pt-BR'], ['es', 'es'], ['de', 'de'], ['fr', 'fr'], ['it', 'it'],
  ['ko', 'ko'], ['ru', 'ru'], ['ar', 'ar'], ['nl', 'nl'], ['pl', 'pl'], ['sv', 'sv'],
];

// "zh_HK", "zh-Hant", "pt-PT", "es-419" and the like. Traditional Chinese needs a whole
// region part (tw, hk, mo) or the Hant script anywhere; "zh-twn" stays Simplified.
export function mapLocaleToLanguage(locale?: string | null): LanguageCode {
  const s = String(locale ?? '').toLowerCase().replace(/_/g, '-');
  if (s.startsWith('zh')) {
    const parts = s.split('-');
    const traditional = parts.some((p) => p === 'tw' || p === 'hk' || p === 'mo') || s.includes('hant');
    return traditional ? 'zh-TW' : 'zh-CN';
  }
  for (const [prefix, code] of PREFIXES) {
    if (s.startsWith(prefix)) return code;
  }
  return 'en';
}

function preferredLanguage(): string {
  return typeof navigator !== 'undefined' && typeof navigator.language === 'string' ? navigator.language : '';
}

// The setting itself when it is a code; else the user's locale, else the web view's own
// preferred language.
export function resolveLanguage(setting: unknown, locale: unknown, preferred: string = preferredLanguage()): LanguageCode {
  if (isLanguageCode(setting)) return setting;
  const loc = typeof locale === 'string' ? locale : '';
  return mapLocaleToLanguage(loc !== '' ? loc : preferred);
}
