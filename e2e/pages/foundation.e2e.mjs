// The page foundation in the real program: every window kind mounts a page built on it,
// Arabic turns the pages right-to-left, the dark theme writes its variables, a language,
// theme or font change made on one page reaches every other open page without a reload, and
// with "system" chosen the desktop's turn to dark does too. The page is the foundation's test
// fixture, dropped into each window as one script.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { checkList, openConsole, PAGE_CALL, PAGE_OP } from '../bridge/webdriver.mjs';

const [binary, outDir] = process.argv.slice(2);
const pagesDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'pages');
const { check, report } = checkList();

async function buildFixture() {
  const { build } = await import(pathToFileURL(join(pagesDir, 'node_modules/vite/dist/node/index.js')).href);
  const out = mkdtempSync(join(tmpdir(), 'vantrix-fixture-'));
  try {
    await build({
      root: pagesDir,
      configFile: false,
      logLevel: 'warn',
      define: { 'process.env.NODE_ENV': JSON.stringify('production') },
      build: {
        outDir: out,
        lib: { entry: join(pagesDir, 'shared/testing/inject.ts'), formats: ['iife'], name: '__vantrixFixture', fileName: () => 'inject.js' },
      },
    });
    return readFileSync(join(out, 'inject.js'), 'utf8');
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

const STATE = `() => {
  const root = document.documentElement;
  const v = (n) => getComputedStyle(root).getPropertyValue(n).trim();
  return {
    mounted: !!document.getElementById('kit-button'),
    lang: root.lang, dir: root.dir, rtlClass: root.classList.contains('rtl'),
    barBg: v('--bar-bg'), scheme: v('color-scheme'), fontSize: v('--ui-font-size'), fontFamily: v('--ui-font-family'),
    title: document.getElementById('title')?.textContent, marker: window.__fixtureMarker,
  };
}`;

// The desktop's colour preference where a GNOME desktop keeps it, in the key file that the
// program's settings backend watches (no portal answers on the run's private bus).
const desktopKeys = join(process.env.XDG_CONFIG_HOME, 'glib-2.0', 'settings');
function setDesktopScheme(scheme) {
  mkdirSync(desktopKeys, { recursive: true });
  writeFileSync(join(desktopKeys, 'keyfile.new'), `[org/gnome/desktop/interface]\ncolor-scheme='${scheme}'\n`);
  renameSync(join(desktopKeys, 'keyfile.new'), join(desktopKeys, 'keyfile'));
}
setDesktopScheme('default');
process.env.GSETTINGS_BACKEND = 'keyfile';

const fixture = await buildFixture();
const { driver, session } = await openConsole(binary);
try {
  // The console, which the session is on: the list of handles need not start with it.
  const mainHandle = await session.current();
  const call = (cmd, args = {}) => session.run(PAGE_CALL, cmd, args);
  const inject = async (kind) => {
    const script = `${fixture}
;window.__vantrixFixture = __vantrixFixture;
const done = arguments[arguments.length - 1];
__vantrixFixture.start(arguments[0]).then(() => { window.__fixtureMarker = arguments[0]; done({ ok: true }); }, (e) => done({ err: String(e) }));`;
    const r = await session.cmd('POST', '/execute/async', { script, args: [kind] });
    if (r && r.err) throw new Error(`fixture did not start in ${kind}: ${r.err}`);
  };
  const state = () => session.run(STATE);

  assert.deepEqual(await call('set_language', { lang: 'ar' }), { ok: null });
  assert.deepEqual(await call('set_ui_theme', { theme: 'dark' }), { ok: null });

  const kinds = ['annotator', 'editor', 'pin-1', 'settings', 'custom-shot', 'guide', 'notify-guide', 'disclaimer'];
  const byLabel = {};
  await check('every window kind mounts a foundation page, right-to-left and dark', async () => {
    for (const label of kinds) await session.run(PAGE_OP, 'test.openWindow', { label });
    let handles = [];
    for (let i = 0; i < 100 && handles.length < kinds.length + 1; i++) {
      handles = await session.handles();
      await new Promise((r) => setTimeout(r, 100));
    }
    for (const h of handles.filter((h) => h !== mainHandle)) {
      await session.switchTo(h);
      await session.waitFor('() => !!window.__vantrixBridge', `the bridge in window ${h}`);
      byLabel[await session.run(PAGE_OP, 'window.label')] = h;
    }
    assert.deepEqual(Object.keys(byLabel).sort(), [...kinds].sort());
    for (const label of kinds) {
      await session.switchTo(byLabel[label]);
      await inject(label === 'pin-1' ? 'pin' : label);
      await session.waitFor('() => document.documentElement.dir === "rtl"', `right-to-left in ${label}`);
      const s = await state();
      assert.equal(s.mounted, true, label);
      assert.deepEqual([s.lang, s.dir, s.rtlClass, s.barBg, s.scheme], ['ar', 'rtl', true, '#161D2B', 'dark'], label);
      assert.equal(s.title, 'إعدادات Vantrix', label);
    }
    await session.switchTo(byLabel.editor);
    writeFileSync(join(outDir, 'editor-ar-dark.png'), await session.screenshot());
  });

  await check('a change made on the settings page reaches every other page without a reload', async () => {
    await session.switchTo(byLabel.settings);
    // What the settings page does: store, apply to itself, then tell the other pages.
    assert.deepEqual(await call('set_language', { lang: 'system' }), { ok: null });
    await session.run(`async () => {
      const p = window.__vantrixFixture.settingsPage;
      const locale = await window.__vantrixBridge.invoke('get_system_locale');
      p.setLocale(p.resolveLanguage('system', locale));
      await p.emit('language-changed', 'system');
    }`);
    assert.deepEqual(await call('set_ui_theme', { theme: 'light' }), { ok: null });
    await session.run(`async () => {
      const p = window.__vantrixFixture.settingsPage;
      await p.loadUiTheme();
      await p.emit('ui-theme-changed', 'light');
    }`);
    assert.deepEqual(await call('set_ui_font', { family: ' DejaVu Serif ', size: 30 }), { ok: null });
    const settings = (await call('get_settings')).ok;
    assert.deepEqual([settings.ui_font_family, settings.ui_font_size], ['DejaVu Serif', 24]);
    await session.run(`async () => {
      const p = window.__vantrixFixture.settingsPage;
      p.applyUiFont('DejaVu Serif', 24);
      await p.emit('ui-font-changed', { family: 'DejaVu Serif', size: 24 });
    }`);
    for (const label of kinds) {
      await session.switchTo(byLabel[label]);
      await session.waitFor('() => document.documentElement.dir === "ltr" && getComputedStyle(document.documentElement).getPropertyValue("--bar-bg").trim() === "#ffffff"', `the change in ${label}`);
      const s = await state();
      assert.deepEqual([s.lang, s.rtlClass, s.scheme, s.fontSize], ['en', false, 'light', '24px'], label);
      assert.match(s.fontFamily, /^"DejaVu Serif"/, label);
      assert.equal(s.title, 'Vantrix Settings', label);
      assert.equal(s.marker, label === 'pin-1' ? 'pin' : label, `${label} was not reloaded`);
    }
    await session.switchTo(byLabel.guide);
    writeFileSync(join(outDir, 'guide-after-change.png'), await session.screenshot());
  });

  await check('with "system" chosen, the desktop turning dark reaches every page without a reload', async () => {
    await session.switchTo(byLabel.settings);
    assert.deepEqual(await call('set_ui_theme', { theme: 'system' }), { ok: null });
    await session.run(`async () => {
      const p = window.__vantrixFixture.settingsPage;
      await p.loadUiTheme();
      await p.emit('ui-theme-changed', 'system');
    }`);
    for (const label of kinds) {
      await session.switchTo(byLabel[label]);
      await session.waitFor(`() => getComputedStyle(document.documentElement).getPropertyValue("--bar-bg").trim() === "#ffffff"`, `light in ${label}`);
    }
    setDesktopScheme('prefer-dark');
    for (const label of kinds) {
      await session.switchTo(byLabel[label]);
      await session.waitFor(`() => getComputedStyle(document.documentElement).getPropertyValue("--bar-bg").trim() === "#161D2B"`, `dark in ${label}`);
      const s = await state();
      assert.equal(s.scheme, 'dark', label);
      assert.equal(s.marker, label === 'pin-1' ? 'pin' : label, `${label} was not reloaded`);
    }
    // What a page starting now reads.
    assert.deepEqual(await call('get_system_theme'), { ok: 'dark' });
    await session.switchTo(byLabel.editor);
    writeFileSync(join(outDir, 'editor-desktop-dark.png'), await session.screenshot());
  });

  await session.switchTo(mainHandle);
  await session.run(PAGE_OP, 'test.quit').catch(() => {});
} finally {
  await session.end();
  driver.kill();
}

report();
