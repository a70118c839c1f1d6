// The page's message catalogue: every language table that exists, the current language
// (reactive, English until the language is loaded) and the translate function that page
// templates and plain modules share.
import { readonly, ref, type App, type InjectionKey } from 'vue';

import { DEFAULT_LANGUAGE, isLanguageCode, supportedLanguages, type LanguageCode } from './languages';
import { lookupMessage, type MessageArgs, type MessageTree } from './lookup';

// A language whose table has not been written yet shows English through the fallback.
const files = import.meta.glob<MessageTree>('./locales/*.json', { eager: true, import: 'default' });

export const messageTables: Partial<Record<LanguageCode, MessageTree>> = {};
for (const [path, table] of Object.entries(files)) {
  const code = path.slice(path.lastIndexOf('/') + 1, -'.json'.length);
  if (isLanguageCode(code)) messageTables[code] = table;
}

const current = ref<LanguageCode>(DEFAULT_LANGUAGE);

export type Translate = (key: string, args?: MessageArgs) => string;

// Reading the current language inside makes every render that calls it follow a change.
export const translate: Translate = (key, args) =>
  lookupMessage(messageTables, current.value, DEFAULT_LANGUAGE, key, args);

function applyDocumentLanguage(code: LanguageCode): void {
  if (typeof document === 'undefined') return;
  const root = document.documentElement;
  root.lang = code;
  root.dir = code === 'ar' ? 'rtl' : 'ltr';
  root.classList.toggle('rtl', code === 'ar');
}

// Any value that is not one of the UI languages becomes English.
export function setLocale(code: unknown): LanguageCode {
  const next = isLanguageCode(code) ? code : DEFAULT_LANGUAGE;
  current.value = next;
  applyDocumentLanguage(next);
  return next;
}

export interface PageI18n {
  readonly supported: readonly LanguageCode[];
  readonly locale: Readonly<typeof current>;
  readonly fallbackLocale: LanguageCode;
  readonly t: Translate;
  install(app: App): void;
}

export const I18N_KEY: InjectionKey<PageI18n> = Symbol('vantrix.i18n');

export const pageI18n: PageI18n = {
  supported: supportedLanguages,
  locale: readonly(current),
  fallbackLocale: DEFAULT_LANGUAGE,
  t: translate,
  install(app: App) {
    app.config.globalProperties.$t = translate;
    app.provide(I18N_KEY, pageI18n);
  },
};

// For components: the catalogue's translate function and reactive current language.
export function useI18n(): Pick<PageI18n, 't' | 'locale'> {
  return { t: pageI18n.t, locale: pageI18n.locale };
}

declare module 'vue' {
  interface ComponentCustomProperties {
    $t: Translate;
  }
}
