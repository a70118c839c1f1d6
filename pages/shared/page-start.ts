// The common start of every page but the console: message tables installed, UI font and
// theme loaded and followed, language loaded and followed, then the page mounted. The
// order differs a little per page; no loader failure keeps a page from mounting.
import { createApp, type App, type Component } from 'vue';

import { nativeCall, type CommandCall } from './command';
import { LANGUAGE_CHANGED, SYSTEM_THEME_CHANGED, UI_FONT_CHANGED, UI_THEME_CHANGED, listen } from './events';
import { pageI18n } from './i18n/catalog';
import { loadLanguage } from './i18n/load-language';
import { applyUiFont, loadUiFont } from './theme/font';
import { applyDesktopTheme, loadUiTheme } from './theme/theme';

export type PageKind = 'annotator' | 'editor' | 'pin' | 'guide' | 'notify-guide' | 'disclaimer' | 'settings' | 'custom-shot';

export interface PageStartOptions {
  kind: PageKind;
  root: Component;
  // Extra plugins a page installs on its application (the pin page's canvas bindings).
  prepare?: (app: App) => void;
  selector?: string;
  call?: CommandCall;
}

interface FontPayload {
  family?: unknown;
  size?: unknown;
}

// A listener that cannot be registered only means the page does not follow that change.
function follow<T>(event: string, handler: (payload: T) => void): void {
  try {
    listen<T>(event, handler);
  } catch {
    /* ignored */
  }
}

function followFont(): void {
  follow<FontPayload | null>(UI_FONT_CHANGED, (p) => applyUiFont((p ?? {}).family, (p ?? {}).size));
}

function followTheme(call: CommandCall): void {
  void loadUiTheme(call);
  follow(UI_THEME_CHANGED, () => void loadUiTheme(call));
  follow(SYSTEM_THEME_CHANGED, applyDesktopTheme);
}

// Page log lines of the overlay's start; their own failures are swallowed.
export function probeLog(msg: string, call: CommandCall = nativeCall): void {
  try {
    call('dbg_log', { msg }).catch(() => undefined);
  } catch {
    /* ignored */
  }
}

function createPage(opts: PageStartOptions): App {
  const app = createApp(opts.root);
  opts.prepare?.(app);
  app.use(pageI18n);
  return app;
}

// The overlay mounts at once and switches language in place; its start is traced through
// the native log so that a page that never shows can be diagnosed.
function startOverlay(opts: PageStartOptions, call: CommandCall, selector: string): App {
  probeLog('[探针] annotator main.js 开始执行', call);
  void loadLanguage(call);
  follow(LANGUAGE_CHANGED, () => void loadLanguage(call));
  void loadUiFont(call);
  followFont();
  followTheme(call);
  try {
    const app = createPage(opts);
    app.mount(selector);
    probeLog('[探针] annotator mount 成功', call);
    return app;
  } catch (err) {
    const detail = err instanceof Error && err.stack ? err.stack : String(err);
    probeLog(`[探针] annotator mount 抛错: ${detail}`, call);
    throw err;
  }
}

export async function startPage(opts: PageStartOptions): Promise<App> {
  const call = opts.call ?? nativeCall;
  const selector = opts.selector ?? '#app';
  if (opts.kind === 'annotator') return startOverlay(opts, call, selector);

  const app = createPage(opts);
  void loadUiFont(call);
  followFont();
  followTheme(call);
  // The settings page changes its own language directly and announces it to the others.
  if (opts.kind !== 'settings') follow(LANGUAGE_CHANGED, () => void loadLanguage(call));

  if (opts.kind === 'custom-shot') {
    app.mount(selector);
    void loadLanguage(call);
  } else {
    await loadLanguage(call);
    app.mount(selector);
  }
  return app;
}
