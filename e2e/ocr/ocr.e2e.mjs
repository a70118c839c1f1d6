// Text extraction and QR reading on a real capture: a region of rendered text through the
// extract button to the panel and copy-all, a region of three QR codes through the QR tab to
// the panel and each code's copy, read back with xclip. Then the program started on OCR
// bundles whose program hangs or prints garbage, asked through the command.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { checkList } from '../bridge/webdriver.mjs';
import { waitUntil } from '../lib/waits.mjs';
import { captureRegion, clickOn, O, start, stop } from './overlay-driver.mjs';

const [binary, outDir, home] = process.argv.slice(2);
const { check, report } = checkList();
const clipboard = () => execFileSync('xclip', ['-selection', 'clipboard', '-o'], { timeout: 5000 }).toString('utf8');

const config = join(process.env.XDG_CONFIG_HOME, 'com.vantrix.app');
mkdirSync(config, { recursive: true });
writeFileSync(join(config, 'settings.json'), JSON.stringify({
  log_level: 'verbose', capture_done_mode: 'annotate', esc_confirm_disabled: true, show_shortcut_hints: false,
}));

const app = await start();
try {
  await check('text: the panel lists the English and Chinese lines in reading order', async () => {
    const overlay = await captureRegion(app, { x: 100, y: 60, w: 800, h: 320 }, 'shot');
    await app.session.waitFor(O('return s.phase === "annotate";'), 'the annotate phase');
    await clickOn(app.session, '[data-action="extract"]');
    await app.session.waitFor(O('return s.ocr.show && !s.ocr.processing && s.ocr.lines.length > 0;'), 'the recognised lines', 90000);
    const rows = await app.session.run(`() => [...document.querySelectorAll('.ocr-panel .ocr-row')].map((r) => [r.querySelector('.gutter')?.textContent, r.querySelector('.ocr-text').textContent])`);
    writeFileSync(join(outDir, 'ocr-panel.png'), await app.session.screenshot());
    assert.deepEqual(rows, [['1', 'Hello Vantrix OCR'], ['2', '文字提取测试'], ['3', 'Second line 123']]);
    await app.session.switchTo(overlay);
  });

  // The lines over the picture are laid apart: the browser's own selection text ran them
  // together, and left the last one out after a select-all.
  await check('text: select-all and Ctrl+C copy every line, one per row', async () => {
    await clickOn(app.session, '[data-action="ocr-select-all"]');
    await app.session.waitFor(O('return s.ocr.selSide === "left" && s.ocr.hot.length === 3;'), 'the whole text layer selected');
    await app.session.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kb', actions: [
      { type: 'keyDown', value: '\uE009' }, { type: 'keyDown', value: 'c' }, { type: 'keyUp', value: 'c' }, { type: 'keyUp', value: '\uE009' }] }] });
    await app.session.cmd('DELETE', '/actions');
    await waitUntil(() => clipboard() === 'Hello Vantrix OCR\n文字提取测试\nSecond line 123', 'the selected text on the clipboard', 20000);
  });

  await check('text: copy-all puts exactly that text on the clipboard and ends the capture', async () => {
    await clickOn(app.session, '[data-action="ocr-copy-all"]');
    await waitUntil(() => clipboard() === 'Hello Vantrix OCR\n文字提取测试\nSecond line 123', 'the text on the clipboard', 20000);
    try {
      await app.session.waitFor(O('return !s.ocr.show && !s.showToolbar && o.presenter.presenting;'), 'the capture to end');
    } catch (e) {
      const state = await app.session.run(O('return { show: s.ocr.show, panel: s.ocr.showPanel, phase: s.phase, toolbar: s.showToolbar, presenting: o.presenter.presenting };'));
      throw new Error(`${e.message}: ${JSON.stringify(state)}`);
    }
  });

  await check('the recognised text never reached the program\'s log', async () => {
    const logs = join(process.env.XDG_DATA_HOME, 'com.vantrix.app', 'logs');
    const text = readdirSync(logs).map((f) => readFileSync(join(logs, f), 'utf8')).join('\n');
    assert.match(text, /\[OCR成功\] 识别到 3 行文字/);
    for (const line of ['Hello Vantrix OCR', '文字提取测试', 'Second line 123']) assert.ok(!text.includes(line), line);
  });

  const codes = ['https://example.com/a?b=1&c=2', 'Hello QR 你好', 'line one\nline two\tpa ss\x1b[0m'];
  for (let i = 0; i < 3; i++) {
    await check(`QR: three codes read, code ${i + 1} copied exactly`, async () => {
      await captureRegion(app, { x: 110, y: 430, w: 780, h: 320 }, 'qrcode');
      await app.session.waitFor(O('return s.qr.show;'), 'the QR panel', 30000);
      const got = await app.session.run(O('return { texts: s.qr.results.map((r) => r.text), title: document.querySelector(\'[data-part="qr-title"]\').textContent, selected: s.qr.selected };'));
      assert.deepEqual([...got.texts].sort(), [...codes].sort());
      assert.match(got.title, /\(3\)$/);
      assert.equal(got.selected, -1);
      if (i === 0) writeFileSync(join(outDir, 'qr-panel.png'), await app.session.screenshot());
      const marker = got.texts.indexOf(codes[i]);
      await clickOn(app.session, `[data-qr-marker="${marker}"]`);
      await clickOn(app.session, '[data-action="qr-copy"]');
      await waitUntil(() => clipboard() === codes[i], 'the code on the clipboard', 20000);
      await app.session.waitFor(O('return !s.qr.show;'), 'the panel to close');
    });
  }
} finally {
  await stop(app);
}

// OCR bundles whose program misbehaves: a copy of the built bundle with glyphex replaced.
function bundleWith(name, script) {
  const res = join(home, name);
  const ocr = join(res, 'OCR');
  mkdirSync(join(ocr, 'models'), { recursive: true });
  writeFileSync(join(ocr, 'glyphex'), `#!/bin/sh\n${script}\n`);
  chmodSync(join(ocr, 'glyphex'), 0o755);
  return res;
}
// A 1×1 PNG.
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';
const temps = () => readdirSync(join(process.env.XDG_RUNTIME_DIR, 'vantrix')).filter((f) => f.startsWith('vantrix_ocr_'));
const children = (marker) => {
  try { return execFileSync('pgrep', ['-f', marker]).toString().trim(); } catch { return ''; }
};

await check('a hanging OCR program: the time-out error within the limit, no child and no temporary picture left', async () => {
  const marker = 'vantrix-e2e-hang-marker';
  const res = bundleWith('hang', `exec sleep 120 # ${marker}`);
  const a = await start({ VANTRIX_RESOURCES_DIR: res });
  try {
    // Asked in the page and polled for: the answer comes after the OCR program's limit, later
    // than one driver request may wait.
    await a.session.switchTo(a.main);
    const t0 = Date.now();
    await a.session.run(`(png) => { window.__ocrAnswer = null; window.__vantrixBridge.invoke('ocr_extract_text', { pngBase64: png })
      .then((ok) => { window.__ocrAnswer = { ok }; }, (e) => { window.__ocrAnswer = { err: e.message }; }); return true; }`, PNG);
    const r = await a.session.waitFor('() => window.__ocrAnswer', 'the answer', 90000);
    const took = Date.now() - t0;
    assert.ok(r.err && r.err.includes('超时'), JSON.stringify(r));
    assert.ok(took < 70000, `answered after ${took} ms`);
    assert.deepEqual(temps(), []);
    assert.equal(children(marker), '');
  } finally {
    await stop(a);
  }
});

await check('an OCR program printing garbage: the parse error, and the program goes on', async () => {
  const res = bundleWith('garbage', "echo 'glyphex 1.0'; echo '{\"results\": [garbage'");
  const a = await start({ VANTRIX_RESOURCES_DIR: res });
  try {
    const r = await a.call('ocr_extract_text', { pngBase64: PNG });
    assert.ok(r.err && r.err.startsWith('解析 OCR JSON 失败: '), JSON.stringify(r));
    assert.deepEqual(temps(), []);
    // Still answering.
    assert.ok('ok' in await a.call('get_settings'));
  } finally {
    await stop(a);
  }
});

report();
