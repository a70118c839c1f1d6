// Checks the translated message tables against English: every table that exists must
// carry exactly the English keys, the same {placeholders} per key, no empty text, the
// same leading and trailing spaces, and no text left in English unless that text is
// genuinely right in that language (listed in SAME_AS_ENGLISH below).
//
// Tables are added one language at a time, so a missing table is not an error here. The
// check that all 15 tables exist runs only with VANTRIX_ALL_LOCALES=1.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

type Tree = { [k: string]: string | Tree };

const TRANSLATED = ['zh-CN', 'zh-TW', 'ja', 'pt-BR', 'es', 'de', 'fr', 'it', 'ko', 'ru', 'ar', 'nl', 'pl', 'sv'] as const;

// The language menu shows every language by its own name, the same in every table.
const LANGUAGE_NAMES = [
  'settings.general.langEn',
  'settings.general.langZh',
  'settings.general.langZhTw',
  'settings.general.langJa',
  'settings.general.langPtBr',
  'settings.general.langEs',
  'settings.general.langDe',
  'settings.general.langFr',
  'settings.general.langIt',
  'settings.general.langKo',
  'settings.general.langRu',
  'settings.general.langAr',
  'settings.general.langNl',
  'settings.general.langPl',
  'settings.general.langSv',
];

// Keys whose text is, on purpose, the same as English in that language (product and
// format names, units, URLs, terms the language borrows as they are). Everything else
// must be translated. Keep each list sorted.
const SAME_AS_ENGLISH: Record<(typeof TRANSLATED)[number], string[]> = {
  'zh-CN': [
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.distStore',
    'settings.about.fbGithubLink',
    'settings.about.fbSourceMsStore',
    'settings.ai.appId',
    'settings.ai.title',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.general.fonts.segoe',
    'settings.nav.ai',
  ],
  'zh-TW': [
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.distStore',
    'settings.about.fbGithubLink',
    'settings.about.fbSourceMsStore',
    'settings.ai.appId',
    'settings.ai.title',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.general.fonts.segoe',
    'settings.nav.ai',
  ],
  ja: [
    'common.ok',
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.copyright',
    'settings.about.distStore',
    'settings.about.fbGithubLink',
    'settings.about.fbSourceMsStore',
    'settings.ai.title',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.nav.ai',
  ],
  'pt-BR': [
    'common.ok',
    'customShot.second',
    'editor.zoomLabel',
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'qr.link',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualHd',
    'recconfig.qualHdShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.distStore',
    'settings.about.fbGithubPost',
    'settings.about.fbSourceMsStore',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.general.fonts.sourceHan',
    'settings.update.channelBeta',
    'settings.update.proxy',
    'settings.update.proxyManual',
    'subbar.magnifier',
  ],
  es: [
    'customShot.second',
    'dlg.errorTitle',
    'editor.zoomLabel',
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualHd',
    'recconfig.qualHdShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.copyright',
    'settings.about.distStore',
    'settings.about.fbGithubPost',
    'settings.about.fbSourceMsStore',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.general.fonts.sourceHan',
    'settings.general.title',
    'settings.nav.general',
    'settings.update.channelBeta',
    'settings.update.proxy',
    'settings.update.proxyManual',
  ],
  de: [
    'common.ok',
    'customShot.position',
    'customShot.second',
    'editor.zoomLabel',
    'guide.pages.summary.websiteUrl',
    'modebar.shot',
    'qr.countSuffix',
    'qr.link',
    'qr.text',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualHd',
    'recconfig.qualHdShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.copyright',
    'settings.about.distStore',
    'settings.about.fbGithubPost',
    'settings.about.fbSourceMsStore',
    'settings.about.siteRow',
    'settings.about.version',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.desktop.desktopSection',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.general.fonts.sourceHan',
    'settings.general.logLevelMinimal',
    'settings.general.logLevelStandard',
    'settings.update.channelBeta',
    'settings.update.proxy',
    'settings.update.proxyServer',
    'subbar.ellipse',
    'subbar.magnifier',
    'toolbar.text',
  ],
  fr: [
    'common.ok',
    'customShot.position',
    'customShot.second',
    'editor.zoomLabel',
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualHd',
    'recconfig.qualHdShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.copyright',
    'settings.about.distStore',
    'settings.about.fbGithubPost',
    'settings.about.fbScore5',
    'settings.about.fbSourceMsStore',
    'settings.about.version',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.capture.pageTitle',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.general.fonts.sourceHan',
    'settings.general.logLevelMinimal',
    'settings.general.logLevelStandard',
    'settings.nav.capture',
    'settings.update.channelStable',
    'settings.update.proxy',
    'subbar.ellipse',
    'subbar.rect',
    'toolbar.shape',
  ],
  it: [
    'common.ok',
    'customShot.second',
    'editor.menuFile',
    'editor.zoomLabel',
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'qr.link',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualHd',
    'recconfig.qualHdShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.copyright',
    'settings.about.distStore',
    'settings.about.fbGithubPost',
    'settings.about.fbSourceMsStore',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.desktop.desktopSection',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.general.fonts.sourceHan',
    'settings.general.logLevelStandard',
    'settings.update.channelBeta',
    'settings.update.proxy',
    'settings.update.proxyPass',
    'settings.update.proxyServer',
  ],
  ko: [
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.copyright',
    'settings.about.distStore',
    'settings.about.fbGithubLink',
    'settings.about.fbSourceMsStore',
    'settings.ai.title',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.nav.ai',
  ],
  ru: [
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualHd',
    'recconfig.qualHdShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.distStore',
    'settings.about.fbGithubPost',
    'settings.about.fbSourceMsStore',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.general.fonts.sourceHan',
  ],
  ar: [
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualHd',
    'recconfig.qualHdShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.distStore',
    'settings.about.fbGithubPost',
    'settings.about.fbSourceMsStore',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.general.fonts.sourceHan',
  ],
  nl: [
    'common.ok',
    'customShot.second',
    'editor.menuHelp',
    'editor.zoomLabel',
    'guide.pages.summary.websiteUrl',
    'modebar.shot',
    'qr.countSuffix',
    'qr.link',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualHd',
    'recconfig.qualHdShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.copyright',
    'settings.about.distStore',
    'settings.about.fbGithubPost',
    'settings.about.fbSourceMsStore',
    'settings.about.siteRow',
    'settings.ai.cmpModel',
    'settings.ai.title',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.general.fonts.sourceHan',
    'settings.msg.later',
    'settings.nav.ai',
    'settings.update.later',
    'settings.update.proxy',
    'settings.update.proxyServer',
    'toolbar.pen',
  ],
  pl: [
    'common.ok',
    'customShot.second',
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'qr.link',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualHd',
    'recconfig.qualHdShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.distStore',
    'settings.about.fbGithubPost',
    'settings.about.fbSourceMsStore',
    'settings.ai.cmpModel',
    'settings.ai.title',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.general.fonts.sourceHan',
    'settings.nav.ai',
    'settings.update.channelBeta',
    'settings.update.proxy',
  ],
  sv: [
    'common.ok',
    'customShot.position',
    'customShot.second',
    'editor.zoomLabel',
    'guide.pages.summary.websiteUrl',
    'qr.countSuffix',
    'qr.text',
    'recconfig.qual4k',
    'recconfig.qual4kShort',
    'recconfig.qualHd',
    'recconfig.qualHdShort',
    'recconfig.qualUhd',
    'recconfig.qualUhdShort',
    'settings.about.copyright',
    'settings.about.distStore',
    'settings.about.fbGithubPost',
    'settings.about.fbSourceMsStore',
    'settings.about.version',
    'settings.ai.title',
    'settings.capture.cornerRadius4',
    'settings.capture.cornerRadius8',
    'settings.general.fonts.msyh',
    'settings.general.fonts.msyhUi',
    'settings.general.fonts.pingfang',
    'settings.general.fonts.segoe',
    'settings.general.fonts.sourceHan',
    'settings.general.logLevelMinimal',
    'settings.general.logLevelStandard',
    'settings.nav.ai',
    'settings.update.channelBeta',
    'settings.update.proxy',
    'settings.update.proxyServer',
    'toolbar.text',
  ],
};

const dir = join(__dirname, 'locales');
const file = (code: string) => join(dir, `${code}.json`);

function flatten(tree: Tree, prefix = ''): Map<string, string> {
  const out = new Map<string, string>();
  for (const [k, v] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${k}` : k;
    if (typeof v === 'string') out.set(key, v);
    else for (const [kk, vv] of flatten(v, key)) out.set(kk, vv);
  }
  return out;
}

const load = (code: string) => flatten(JSON.parse(readFileSync(file(code), 'utf8')) as Tree);
const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;
const placeholders = (t: string) => [...new Set([...t.matchAll(PLACEHOLDER)].map((m) => m[1]))].sort();
// Braces that are not part of a {placeholder}: a mistyped placeholder shows up here.
const strayBraces = (t: string) => t.replace(PLACEHOLDER, '').replace(/[^{}]/g, '');
const leading = (t: string) => /^\s*/.exec(t)![0];
const trailing = (t: string) => /\s*$/.exec(t)![0];

const en = load('en');
const present = TRANSLATED.filter((code) => existsSync(file(code)));

describe('translated message tables', () => {
  it('the allow-lists name English keys only, once each', () => {
    for (const code of TRANSLATED) {
      const list = SAME_AS_ENGLISH[code];
      expect(new Set(list).size, code).toBe(list.length);
      for (const key of list) expect(en.has(key), `${code} ${key}`).toBe(true);
      for (const key of LANGUAGE_NAMES) expect(list, `${code} lists the language name ${key}`).not.toContain(key);
    }
    for (const key of LANGUAGE_NAMES) expect(en.has(key), key).toBe(true);
  });

  it('all 15 tables exist', () => {
    expect(TRANSLATED.filter((code) => !existsSync(file(code)))).toEqual([]);
  });

  describe.each(present.length ? present : ['(none yet)'])('%s', (code) => {
    if (code === '(none yet)') {
      it.skip('no translated table exists yet', () => {});
      return;
    }
    const table = load(code);
    const allowed = new Set(SAME_AS_ENGLISH[code as (typeof TRANSLATED)[number]]);

    it('has exactly the English keys', () => {
      expect([...table.keys()].filter((k) => !en.has(k)), 'keys not in English').toEqual([]);
      expect([...en.keys()].filter((k) => !table.has(k)), 'keys missing').toEqual([]);
    });

    it('uses the placeholders of English, and no other braces', () => {
      for (const [key, text] of en) {
        const t = table.get(key) ?? '';
        expect(placeholders(t), key).toEqual(placeholders(text));
        expect(strayBraces(t), key).toBe(strayBraces(text));
      }
    });

    it('has no empty text', () => {
      for (const key of en.keys()) expect((table.get(key) ?? '').trim(), key).not.toBe('');
    });

    it('keeps the leading and trailing spaces of English', () => {
      for (const [key, text] of en) {
        const t = table.get(key) ?? '';
        expect(leading(t), `${key} starts with`).toBe(leading(text));
        expect(trailing(t), `${key} ends with`).toBe(trailing(text));
      }
    });

    it('shows every language by its own name', () => {
      for (const key of LANGUAGE_NAMES) expect(table.get(key), key).toBe(en.get(key));
    });

    it('translates every text not on its allow-list', () => {
      const same = [...en].filter(([key, text]) => !LANGUAGE_NAMES.includes(key) && table.get(key) === text).map(([key]) => key);
      expect(same.filter((key) => !allowed.has(key)), 'same as English but not allowed').toEqual([]);
      expect([...allowed].filter((key) => !same.includes(key)), 'allowed but translated: drop from the list').toEqual([]);
    });
  });
});
