// The fixture page as one script that an end-to-end run drops into a window of the real
// program (replacing what that window shows), so that the foundation talks to the real
// native side. The settings page's own steps are exposed for the run to drive.
import { emit } from '../events';
import { setLocale } from '../i18n/catalog';
import { resolveLanguage } from '../i18n/languages';
import type { PageKind } from '../page-start';
import { applyUiFont } from '../theme/font';
import { loadUiTheme } from '../theme/theme';
import css from './fixture.css?raw';
import { startFixture } from './fixture-root';

export function start(kind: PageKind): Promise<void> {
  // The window's own page goes, style sheets included.
  document.querySelectorAll('link[rel="stylesheet"], style').forEach((e) => e.remove());
  const style = document.createElement('style');
  style.textContent = css;
  document.head.append(style);
  document.body.innerHTML = '<div id="app"></div>';
  return startFixture(kind).then(() => undefined);
}

export const settingsPage = { setLocale, resolveLanguage, applyUiFont, loadUiTheme, emit };
