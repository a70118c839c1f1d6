// The notices in the real program. First start with a notification server that offers
// buttons: the tray's running hint, the tour (its steps and the notice looked at in English
// and Chinese, Escape ends it for good), the welcome card, whose "Learn more" opens the
// settings window on its about pane, and the capture notice whose editor button opens the
// capture in the editor (and a notice naming another file, which gives the pages no way to it). Next start: none of them. Then without a notification
// server: the capture notice becomes the card at the bottom right of the pointer's monitor.
// Screenshots go to the output folder.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { checkList, closeConsole, openConsole, PAGE_CALL, PAGE_OP } from '../bridge/webdriver.mjs';
import { startFakeDesktop } from '../lib/fake_desktop.mjs';
import { looksOf, watchPaint } from '../lib/paint_watch.mjs';
import { sleep, waitUntil } from '../lib/waits.mjs';

const [binary, fakeDesktop, outDir, paintWatch] = process.argv.slice(2);
const { check, report } = checkList();
const configDir = join(process.env.XDG_CONFIG_HOME, 'com.vantrix.app');
const settingsFile = join(configDir, 'settings.json');
const readSettings = () => JSON.parse(readFileSync(settingsFile, 'utf8'));
const run = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8' });
const shot = (name, png) => writeFileSync(join(outDir, name), png);

async function startProgram() {
  const { driver, session } = await openConsole(binary);
  return { driver, session, main: await session.current() };
}

// The handle of the window whose page has `label`, once it exists.
async function findWindow(p, label, ms = 30000) {
  return waitUntil(async () => {
    for (const h of await p.session.handles()) {
      await p.session.switchTo(h);
      if ((await p.session.run(PAGE_OP, 'window.label')) === label) return h;
    }
    return null;
  }, `the ${label} window`, ms);
}

// The settings page's way of changing the language: store it, then tell every page.
async function setLanguage(p, lang) {
  assert.deepEqual(await p.session.run(PAGE_CALL, 'set_language', { lang }), { ok: null });
  await p.session.run(PAGE_OP, 'event.emit', { event: 'language-changed', payload: lang });
}

// The windows besides the console and the warm capture overlay.
async function otherWindows(p) {
  const labels = [];
  for (const h of await p.session.handles()) {
    await p.session.switchTo(h);
    // A page still loading has no bridge yet; it has a window all the same.
    const label = await p.session.run(`() => window.__vantrixBridge ? window.__vantrixBridge.op('window.label') : 'loading'`);
    if (!['main', 'annotator', 'loading'].includes(label)) labels.push(label);
  }
  await p.session.switchTo(p.main);
  return labels;
}

mkdirSync(configDir, { recursive: true });
writeFileSync(settingsFile, JSON.stringify({ language: 'en' }), { mode: 0o600 });

let desktop = startFakeDesktop(fakeDesktop, ['--actions']);
await desktop.ready();
// The tour opens by itself soon after the start: watched from before the start.
const tourWatch = watchPaint(paintWatch, 'guide', 120000);
await tourWatch.ready;
let p = await startProgram();
try {
  await check('the tour comes on the screen whole: from its map, what lay beneath, then the tour', async () => {
    const { code, lines } = await tourWatch.done;
    console.log(`  the tour: ${lines.slice(1).join(', ')}`);
    assert.equal(code, 0, lines.join('\n'));
    // The bare window (light grey) or the page's blank document (white) would be a flat look
    // between; what lies beneath may be drawn and change (the console's own window).
    const looks = looksOf(lines);
    assert.equal(looks.at(-1), 'drawn', lines.join('\n'));
    assert.deepEqual(looks.slice(1).filter((l) => l !== 'drawn' && l !== looks[0]), [], lines.join('\n'));
  });

  await check('the tray hint shows on the first start', async () => {
    const n = await waitUntil(() => desktop.find('Vantrix is running'), 'the tray hint', 60000);
    assert.equal(n.body, "It's running in the system tray. Use the tray icon to capture or quit.");
    assert.equal(n.has_image, true);
    assert.equal(readSettings().tray_tip_shown, true);
  });

  await check('the tour opens at its size; every step in English and Chinese', async () => {
    const guide = await findWindow(p, 'guide');
    await p.session.switchTo(guide);
    assert.deepEqual(await p.session.run('() => [innerWidth, innerHeight]'), [840, 630]);
    for (const lang of ['en', 'zh-CN']) {
      await p.session.switchTo(p.main);
      await setLanguage(p, lang);
      await p.session.switchTo(guide);
      await p.session.run(`() => { document.querySelectorAll('.dot')[0].click(); return true; }`);
      const want = lang === 'en' ? 'Welcome to Vantrix' : '欢迎使用 Vantrix';
      await p.session.waitFor(`() => (document.querySelector('[data-testid="guide-title"]') || {}).textContent === ${JSON.stringify(want)}`, `the ${lang} tour`);
      for (let i = 0; i < 8; i++) {
        await p.session.waitFor(`() => document.querySelectorAll('.dot')[${i}].classList.contains('current')`, `step ${i + 1}`);
        await sleep(250);  // the picture's fonts settle
        shot(`guide-${lang}-${i + 1}.png`, await p.session.screenshot());
        if (i < 7) await p.session.run(`() => { document.querySelector('[data-testid="guide-primary"]').click(); return true; }`);
      }
      const label = await p.session.run(`() => document.querySelector('[data-testid="guide-primary"]').textContent.trim()`);
      assert.equal(label, lang === 'en' ? 'Finish' : '完成');
    }
  });

  await check('Escape ends the tour for good', async () => {
    await p.session.run(`() => { setTimeout(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })), 0); return true; }`);
    // The driver is not left on a window that goes away.
    await p.session.switchTo(p.main);
    await waitUntil(() => readSettings().guide_shown === true, 'guide_shown');
    await waitUntil(async () => !(await otherWindows(p)).includes('guide'), 'the tour window to close');
    assert.deepEqual(await p.session.run(PAGE_CALL, 'guide_needed'), { ok: false });
  });

  // The window manager's close (openbox's Alt+F4) ends it as the tour's own close button does.
  await check('closing the tour through the window manager ends it for good too', async () => {
    writeFileSync(settingsFile, JSON.stringify({ ...readSettings(), guide_shown: false }), { mode: 0o600 });
    assert.deepEqual(await p.session.run(PAGE_CALL, 'open_guide'), { ok: null });
    const tour = await waitUntil(() => run('xdotool', ['search', '--onlyvisible', '--name', '.']).trim().split('\n')
      .find((id) => /Geometry: 840x630/.test(run('xdotool', ['getwindowgeometry', id]))), 'the tour on the screen');
    run('xdotool', ['windowactivate', '--sync', tour, 'key', 'alt+F4']);
    await waitUntil(async () => !(await otherWindows(p)).includes('guide'), 'the tour window to close');
    await waitUntil(() => readSettings().guide_shown === true, 'guide_shown');
  });

  await check('the notice in Chinese and English', async () => {
    await p.session.switchTo(p.main);
    await p.session.run(PAGE_OP, 'window.setSize', { width: 560, height: 420 });
    for (const lang of ['zh-CN', 'en']) {
      await setLanguage(p, lang);
      await p.session.navigate('app://localhost/disclaimer.html');
      const want = lang === 'en' ? 'I understand, continue' : '我已了解，继续使用';
      await p.session.waitFor(`() => (document.querySelector('[data-testid="disclaimer-accept"]') || {}).textContent?.trim() === ${JSON.stringify(want)}`, `the ${lang} notice`);
      shot(`disclaimer-${lang}.png`, await p.session.screenshot());
    }
    await p.session.navigate('app://localhost/index.html');
    await p.session.waitFor('() => !!window.__vantrixBridge', 'the console page again');
  });

  await check('the welcome card, and its "Learn more" opens the about pane', async () => {
    // In the language of the moment it shows: the tour's check switches languages meanwhile.
    const n = await waitUntil(() => desktop.notes.find((m) => m.actions.includes('welcome-more')), 'the welcome card', 120000);
    const en = n.summary === 'Welcome to Vantrix';
    if (!en) assert.equal(n.summary, '欢迎使用 Vantrix');
    assert.equal(n.body, en ? 'More than a screenshot—annotate, cut out, extract text, and record in seconds. Click to explore.'
      : '不只是截图——标注、抠图、提取文字、录屏，一气呵成。点击开始探索。');
    assert.equal(n.has_image, true);
    assert.deepEqual(n.actions, ['default', n.summary, 'welcome-more', en ? 'Learn more' : '了解更多', 'welcome-later', en ? 'Later' : '稍后']);
    assert.equal(readSettings().welcome_shown, true);
    desktop.invoke(n.id, 'welcome-more');
    const settings = await findWindow(p, 'settings');
    await p.session.switchTo(settings);
    await p.session.waitFor(`() => !!document.querySelector('[data-pane="about"].active') && !!document.querySelector('[data-testid="pane-about"]')?.offsetParent`, 'the about pane');
    await sleep(500);  // its first frame reaches the driver's screenshot
    shot('welcome-about-pane.png', await p.session.screenshot());
  });

  await check('the capture notice offers the editor, which opens with the capture', async () => {
    await p.session.switchTo(p.main);
    const path = join(process.env.XDG_RUNTIME_DIR, 'vantrix', 'pending-capture.png');
    writeFileSync(path, readFileSync(new URL('../../icons/tray/tray-default.png', import.meta.url)));
    const r = await p.session.run(PAGE_CALL, 'notify_edit_capture', { path, title: 'Capture ready', body: 'Click to open in the editor', button: 'Open in editor' });
    assert.deepEqual(r, { ok: null });
    const n = await waitUntil(() => desktop.find('Capture ready'), 'the capture notice');
    assert.equal(n.has_image, true);
    assert.deepEqual(n.actions.slice(2), ['open-editor', 'Open in editor']);
    desktop.invoke(n.id, 'open-editor');
    const editor = await findWindow(p, 'editor');
    await p.session.switchTo(editor);
    await waitUntil(async () => (await p.session.run(PAGE_OP, 'window.isVisible')) === true, 'the editor window shown');
    await p.session.waitFor('() => !!window.__editor?.image.hasImage()', 'the capture in the editor');
    await p.session.switchTo(p.main);
  });

  // The notice's path comes from a page: its button must not open the pages' way to any file.
  await check('a notice naming a file outside the program\'s folders opens no way to it', async () => {
    const secret = join(process.env.HOME, 'private-notes.txt');
    writeFileSync(secret, 'top secret\n');
    const r = await p.session.run(PAGE_CALL, 'notify_edit_capture', { path: secret, title: 'Other file', body: 'b', button: 'Open in editor' });
    assert.deepEqual(r, { ok: null });
    const n = await waitUntil(() => desktop.find('Other file'), 'the notice');
    desktop.invoke(n.id, 'open-editor');
    const editor = await findWindow(p, 'editor');
    await p.session.switchTo(editor);
    await p.session.waitFor(`() => window.__editor.toasts.some((t) => t.startsWith('Failed to load image'))`, 'the editor refusing the file');
    await p.session.switchTo(p.main);
    await assert.rejects(p.session.run(PAGE_OP, 'fs.readTextFile', { path: secret }), /页面无权访问此路径/);
    await assert.rejects(p.session.run(PAGE_OP, 'fs.writeTextFile', { path: secret, text: 'x' }), /页面无权访问此路径/);
    assert.equal(readFileSync(secret, 'utf8'), 'top secret\n');
  });
} finally {
  await closeConsole(p);
}

await check('the next start shows neither the tray hint, the welcome card nor the tour', async () => {
  const before = desktop.notes.length;
  p = await startProgram();
  try {
    // The welcome card would come 30 s after the start: watch a little past it.
    const until = Date.now() + 40000;
    while (Date.now() < until) {
      assert.equal(desktop.notes.length, before, JSON.stringify(desktop.notes.slice(before)));
      assert.ok(!(await otherWindows(p)).includes('guide'), 'no tour');
      await sleep(500);
    }
  } finally {
    await closeConsole(p);
  }
});
desktop.proc.kill();

await check('without a notification server the capture notice is the card at the bottom right', async () => {
  desktop = startFakeDesktop(fakeDesktop, ['--no-notifications']);
  await desktop.ready();
  p = await startProgram();
  try {
    run('xdotool', ['mousemove', '700', '400']);
    const path = join(process.env.XDG_RUNTIME_DIR, 'vantrix', 'pending-capture.png');
    const r = await p.session.run(PAGE_CALL, 'notify_edit_capture', { path, title: 'Capture ready', body: 'b', button: 'Open in editor' });
    assert.deepEqual(r, { ok: null });
    const card = await findWindow(p, 'notify-guide');
    await p.session.switchTo(card);
    await p.session.waitFor(`() => !!document.querySelector('[data-testid="notify-guide"]')`, 'the card page');
    const id = await waitUntil(() => run('xdotool', ['search', '--onlyvisible', '--name', '^Vantrix$']).trim().split('\n').find((w) => {
      const g = run('xdotool', ['getwindowgeometry', '--shell', w]);
      return /WIDTH=396/.test(g) && /HEIGHT=168/.test(g);
    }), 'the card on the X server');
    const g = Object.fromEntries(run('xdotool', ['getwindowgeometry', '--shell', id]).trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
    assert.deepEqual([g.X, g.Y], [1280 - 396 - 12, 800 - 168 - 12]);
    // The card's first frame reaches the screen a little after its page is ready.
    const file = join(outDir, 'notify-guide-card.png');
    const x = g.X + 40, y = g.Y + 40;
    await waitUntil(() => {
      run('import', ['-window', 'root', file]);
      const px = run('convert', [file, '-crop', `1x1+${x}+${y}`, '-format', '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]', 'info:']);
      return px.trim() !== '255,255,255';
    }, 'the card painted on the screen');
  } finally {
    await closeConsole(p);
    desktop.proc.kill();
  }
});

report();
process.exit(0);
