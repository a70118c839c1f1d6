// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick, type App } from 'vue';

import { deliver, setTransport } from './bridge';
import { setLocale, useI18n } from './i18n/catalog';
import { startPage, type PageKind } from './page-start';
import { fakeNative, type FakeNative } from './testing/fake-native';
import { desktopTheme, uiThemeSetting } from './theme/theme';

const Root = defineComponent({
  setup() {
    const { t } = useI18n();
    return () => h('p', { id: 'text' }, t('common.cancel'));
  },
});

const rootVar = (name: string) => document.documentElement.style.getPropertyValue(name);
const flush = () => new Promise((r) => setTimeout(r, 0));

let native: FakeNative;
let apps: App[] = [];

function settings(over: Record<string, unknown> = {}) {
  return { ui_theme: 'light', ui_font_family: 'Noto Sans', ui_font_size: 16, ...over };
}

beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  setLocale('en');
  uiThemeSetting.value = 'system';
  desktopTheme.value = null;
  native = fakeNative({
    get_language: () => 'ar',
    get_system_locale: () => 'en-US',
    get_settings: () => settings(),
    dbg_log: () => null,
  });
  native.install();
});

afterEach(() => {
  apps.forEach((a) => a.unmount());
  apps = [];
  setTransport(null);
});

async function start(kind: PageKind) {
  const app = await startPage({ kind, root: Root, call: native.call });
  apps.push(app);
  await flush();
  return app;
}

describe('startPage', () => {
  it.each(['editor', 'pin', 'guide', 'notify-guide', 'disclaimer', 'settings'] as const)(
    '%s mounts once the language is loaded, with font and theme applied',
    async (kind) => {
      const pending = startPage({ kind, root: Root, call: native.call });
      expect(document.getElementById('text')).toBeNull();
      apps.push(await pending);
      await flush();
      expect(document.getElementById('text')?.textContent).toBe('إلغاء');
      expect(document.documentElement.dir).toBe('rtl');
      expect(rootVar('--ui-font-size')).toBe('16px');
      expect(rootVar('color-scheme')).toBe('light');
    },
  );

  it('still mounts, in English, when nothing can be read', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    native.answers = {};
    await start('editor');
    expect(document.getElementById('text')?.textContent).toBe('Cancel');
    expect(document.documentElement.lang).toBe('en');
    expect(rootVar('--ui-font-size')).toBe('14px');
    warn.mockRestore();
  });

  it('follows language, theme and font changes from other pages', async () => {
    await start('editor');
    native.answers.get_language = () => 'system';
    native.answers.get_system_locale = () => 'de_DE';
    native.answers.get_settings = () => settings({ ui_theme: 'dark' });
    deliver('language-changed', JSON.stringify('fr')); // the payload is not trusted: asks again
    deliver('ui-theme-changed', JSON.stringify('dark'));
    deliver('ui-font-changed', JSON.stringify({ family: 'system-ui', size: 30 }));
    await flush();
    expect(document.documentElement.lang).toBe('de');
    expect(document.documentElement.dir).toBe('ltr');
    expect(rootVar('--bar-bg')).toBe('#161D2B');
    expect(rootVar('--ui-font-size')).toBe('24px');
    deliver('ui-font-changed', '');
    expect(rootVar('--ui-font-size')).toBe('14px');
    expect(rootVar('--ui-font-family').startsWith('"Microsoft YaHei"')).toBe(true);
  });

  it.each(['pin', 'guide', 'annotator'] as const)(
    '%s takes a dark desktop at its start and follows its turns while "system" is chosen',
    async (kind) => {
      native.answers.get_settings = () => settings({ ui_theme: 'system' });
      native.answers.get_system_theme = () => 'dark';
      await start(kind);
      expect(rootVar('--bar-bg')).toBe('#161D2B');
      deliver('system-theme-changed', JSON.stringify('light'));
      expect(rootVar('--bar-bg')).toBe('#ffffff');
      expect(rootVar('color-scheme')).toBe('light');
      deliver('system-theme-changed', JSON.stringify('dark'));
      expect(rootVar('color-scheme')).toBe('dark');
      // The user's own choice stands over the desktop.
      native.answers.get_settings = () => settings({ ui_theme: 'light' });
      deliver('ui-theme-changed', JSON.stringify('light'));
      await flush();
      deliver('system-theme-changed', JSON.stringify('dark'));
      expect(rootVar('color-scheme')).toBe('light');
    },
  );

  it('the settings page does not follow language events', async () => {
    await start('settings');
    const before = native.commands('get_language').length;
    deliver('language-changed', JSON.stringify('de'));
    await flush();
    expect(native.commands('get_language')).toHaveLength(before);
  });

  it.each(['annotator', 'custom-shot'] as const)('%s mounts at once and switches language in place', async (kind) => {
    let release!: () => void;
    native.answers.get_language = () => new Promise((r) => (release = () => r('ar')));
    const app = await startPage({ kind, root: Root, call: native.call });
    apps.push(app);
    expect(document.getElementById('text')?.textContent).toBe('Cancel');
    expect(document.documentElement.lang).toBe('en');
    release();
    await flush();
    await nextTick();
    expect(document.documentElement.dir).toBe('rtl');
  });

  it('the overlay traces its start through the native log', async () => {
    await start('annotator');
    expect(native.commands('dbg_log').map((a) => a.msg)).toEqual([
      '[探针] annotator main.js 开始执行',
      '[探针] annotator mount 成功',
    ]);
  });

  it('the overlay reports a failed mount and lets the error through', async () => {
    document.body.innerHTML = '';
    const Broken = defineComponent({
      setup() {
        throw new Error('boom');
      },
    });
    await expect(startPage({ kind: 'annotator', root: Broken, call: native.call, selector: 'body' })).rejects.toThrow('boom');
    const msgs = native.commands('dbg_log').map((a) => String(a.msg));
    expect(msgs[1]).toMatch(/^\[探针\] annotator mount 抛错: Error: boom/);
  });
});
