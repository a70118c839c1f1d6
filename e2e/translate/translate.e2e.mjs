// Translation on a real capture: a region selected with the real pointer, the translate
// button, the answer of the local stand-in (one region 20, 20, 360 × 60 in the sent picture)
// laid over the selection as a white box with dark text, the service's markup shown as
// plain text, and the box carried into the copied picture. Checked on the screen, in the
// page and on the clipboard.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { checkList, openConsole, PAGE_CALL, PAGE_OP } from '../bridge/webdriver.mjs';
import { sleep, waitUntil } from '../lib/waits.mjs';

const [binary, outDir] = process.argv.slice(2);
const { check, report } = checkList();
const run = (cmd, args) => execFileSync(cmd, args, { maxBuffer: 64 << 20 });
const screenshot = (name) => run('import', ['-window', 'root', join(outDir, name)]);


// Mean brightness (0..255) and the share of dark pixels of a screen or picture rectangle.
function tone(source, x, y, w, h) {
  const out = run('convert', [source, '-crop', `${w}x${h}+${x}+${y}`, '+repage', '-colorspace', 'gray',
    '-format', '%[fx:int(255*mean)] %[fx:mean<0.5?1:0]', 'info:']).toString().trim().split(' ');
  const dark = run('convert', [source, '-crop', `${w}x${h}+${x}+${y}`, '+repage', '-colorspace', 'gray', '-threshold', '40%',
    '-negate', '-format', '%[fx:mean]', 'info:']).toString().trim();
  return { mean: Number(out[0]), dark: Number(dark) };
}

const REGION = { x: 200, y: 150, w: 600, h: 300 };
// Under Xvfb one page pixel is one screen pixel, so the sent picture is the region itself.
const BOX = { x: REGION.x + 20, y: REGION.y + 20, w: 360, h: 60 };

const { driver, session } = await openConsole(binary);
try {
  const mainHandle = await session.current();
  const call = async (cmd, args) => {
    await session.switchTo(mainHandle);
    return session.run(PAGE_CALL, cmd, args);
  };
  // The editor on a file as the program's own notices open it, the file then open to the pages.
  const openEditor = async (path) => {
    await session.switchTo(mainHandle);
    return session.run(PAGE_OP, 'test.openEditor', { path });
  };
  const handleOf = async (label) =>
    waitUntil(async () => {
      for (const h of await session.handles()) {
        await session.switchTo(h);
        if ((await session.run(PAGE_OP, 'window.label')) === label) return h;
      }
      return null;
    }, `the page of ${label}`);
  const inOverlay = async (fn) => {
    await session.switchTo(await handleOf('annotator'));
    return session.run(fn);
  };
  // The bars are placed again on a later frame once measured: a place counts when two looks agree.
  const centreOf = async (selector) => {
    let last = null;
    const r = await waitUntil(async () => {
      const now = await inOverlay(`() => { const el = document.querySelector('${selector}');
        if (!el || !el.offsetParent) return null; const b = el.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; }`);
      const steady = now && last && now.join() === last.join();
      last = now;
      return steady ? now : null;
    }, `${selector} on the overlay`);
    return r.map((v) => String(Math.round(v)));
  };

  await check('the translation commands answer from the settings', async () => {
    const stats = await call('get_translate_stats', {});
    assert.deepEqual(stats.ok, { youdao: 0, baidu_v2: 0, baidu_v1: 0, total: 0, limit: 0, unlimited: true });
    const noKey = await call('test_translate_credential', { provider: 'baidu', appKey: '', appSecret: 'x' });
    assert.equal(noKey.err, 'TRANSLATE_CREDENTIAL:百度未配置密钥');
    // An answer that is not UTF-8 still reaches the page as the reason, not as a broken reply.
    const garbled = await call('test_translate_credential', { provider: 'youdao', appKey: 'badutf8', appSecret: 'S3cret-Key-0123456789' });
    assert.match(String(garbled.err), /解析有道响应失败/);
    writeFileSync(join(outDir, 'journal'), '');  // the checks below count the translations alone
  });

  await check('a region selected on a capture shows the translate button', async () => {
    await handleOf('annotator');
    const started = await call('start_capture', {});
    assert.ok(!started.err, started.err);
    // The frozen desktop is shown dimmed: the grey desktop turns darker everywhere.
    await waitUntil(() => tone('x:root', 5, 5, 20, 20).mean < 100, 'the dimmed overlay', 60000);
    await sleep(300);
    run('xdotool', ['mousemove', String(REGION.x), String(REGION.y), 'mousedown', '1',
      'mousemove', String(REGION.x + 20), String(REGION.y + 20),
      'mousemove', String(REGION.x + REGION.w), String(REGION.y + REGION.h), 'mouseup', '1']);
    await centreOf('[data-action=translate]');
  });

  await check('translating lays the translated region over the selection', async () => {
    const [bx, by] = await centreOf('[data-action=translate]');
    run('xdotool', ['mousemove', bx, by, 'click', '1']);
    await waitUntil(() => {
      const t = tone('x:root', BOX.x, BOX.y, BOX.w, BOX.h);
      return t.mean > 180 && t.dark > 0.02;
    }, 'a light box with dark text at the translated region');
    screenshot('translated.png');
    const texts = await inOverlay(`() => { const st = window.Konva?.stages?.[0];
      return st ? st.find('.translation-text').map((n) => [n.text(), Math.round(n.x()), Math.round(n.y()), Math.round(n.width())]) : null; }`);
    assert.deepEqual(texts, [['Translated <b>text</b>', BOX.x, BOX.y, BOX.w]]);
    const journal = readFileSync(join(outDir, 'journal'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(journal.length, 1);
    assert.equal(journal[0].problem, null);
    assert.equal(journal[0].seen.id, 'boxes');
    const stats = await call('get_translate_stats', {});
    assert.equal(stats.ok.youdao, 1);
  });

  await check('a translated text can be dragged, and back', async () => {
    const textAt = () => inOverlay(`() => { const n = window.Konva.stages[0].findOne('.translation-text'); return [Math.round(n.x()), Math.round(n.y())]; }`);
    const drag = (x1, y1, x2, y2) => run('xdotool', ['mousemove', String(x1), String(y1), 'mousedown', '1',
      'mousemove', String((x1 + x2) / 2), String((y1 + y2) / 2), 'mousemove', String(x2), String(y2), 'mouseup', '1']);
    drag(BOX.x + 40, BOX.y + 30, BOX.x + 90, BOX.y + 70);
    await waitUntil(async () => (await textAt()).join() === [BOX.x + 50, BOX.y + 40].join(), 'the text moved by the drag', 10000);
    drag(BOX.x + 90, BOX.y + 70, BOX.x + 40, BOX.y + 30);
    await waitUntil(async () => (await textAt()).join() === [BOX.x, BOX.y].join(), 'the text back in its box', 10000);
  });

  await check('copying carries the translated box into the picture', async () => {
    const [fx, fy] = await centreOf('[data-action=finish]');
    run('xdotool', ['mousemove', fx, fy, 'click', '1']);
    const png = join(outDir, 'copied.png');
    await waitUntil(() => {
      execFileSync('sh', ['-c', `timeout 5 xclip -selection clipboard -t image/png -o > '${png}'`]);
      return run('identify', ['-format', '%wx%h', png]).toString() === `${REGION.w}x${REGION.h}`;
    }, 'the copied picture');
    const t = tone(png, 20, 20, BOX.w, BOX.h);
    assert.ok(t.mean > 180 && t.dark > 0.02, `box in the copy: ${JSON.stringify(t)}`);
    // Left of the box the grey desktop shows, as it was captured.
    const beside = tone(png, 2, 25, 14, 50);
    assert.ok(beside.mean < 160, `the desktop beside it: ${JSON.stringify(beside)}`);
  });

  await check('the settings page tests the stored keys it shows masked, against the stand-in', async () => {
    await call('open_settings_window', {});
    const settings = await handleOf('settings');
    await session.switchTo(settings);
    await waitUntil(() => session.run(`() => !!document.querySelector('[data-pane="ai"]')`), 'the settings page');
    await session.run(`() => { document.querySelector('[data-pane="ai"]').click(); return true; }`);
    const shown = await waitUntil(() => session.run(`() => { const p = document.querySelector('[data-testid="translate-provider"]');
      const k = document.querySelector('[data-testid="translate-key"] input'); return p && k ? [p.innerText.trim(), k.value] : null; }`), 'the translation section');
    assert.deepEqual(shown, ['Youdao Translate', '********']);
    await waitUntil(() => session.run(`() => !document.querySelector('.n-spin-container .n-spin')`), 'the first load');
    await sleep(800);
    writeFileSync(join(outDir, 'settings-before.png'), await session.screenshot());
    const before = readFileSync(join(outDir, 'journal'), 'utf8').trim().split('\n').length;
    await session.run(`() => { const b = document.querySelector('[data-testid="translate-test"]'); b.click(); return true; }`);
    await waitUntil(() => session.run(`() => [...document.querySelectorAll('.n-message')].some((m) => m.innerText.includes('Key is valid'))`),
      'the key test\'s success message');
    await session.run(`() => { const c = document.querySelector('main.content'); c.scrollTop = c.scrollHeight; return true; }`);
    await sleep(800);
    writeFileSync(join(outDir, 'settings-translation.png'), await session.screenshot());
    const journal = readFileSync(join(outDir, 'journal'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(journal.length, before + 1);
    assert.equal(journal.at(-1).seen.id, 'boxes');
  });

  // The editor's picture is the selection: the box lies at the picture's offset, follows its
  // zoom, and goes with it when another picture opens.
  await check('in the editor the translated box lies over the picture and follows its zoom', async () => {
    const picture = join(outDir, 'editor-translate.png');
    run('convert', ['-size', '400x200', 'xc:#e0e0e0', picture]);
    assert.equal(await openEditor(picture), null);
    const editor = await handleOf('editor');
    const inEditor = async (fn) => { await session.switchTo(editor); return session.run(fn); };
    await waitUntil(() => inEditor(`() => window.__editor?.state.fileName === 'editor-translate.png'`), 'the picture in the editor');
    await inEditor(`() => { document.querySelector('[data-action="translate"]').click(); return true; }`);
    const placed = () => inEditor(`() => { const l = window.__editor.translation.layer; const lay = window.__editor.image.layout();
      const n = l && l.findOne('.translation-text'); if (!n || !lay) return null;
      const k = lay.dispW / 400; return [n.x() - lay.offX - 20 * k, n.y() - lay.offY - 20 * k, n.width() - 360 * k, n.height() - 60 * k].map((v) => Math.abs(v) < 0.5); }`);
    await waitUntil(async () => (await placed())?.every(Boolean), 'the box over the picture');
    assert.equal(await inEditor(`() => window.__editor.image.setZoom(50)`), 50);
    assert.deepEqual(await placed(), [true, true, true, true]);
    writeFileSync(join(outDir, 'editor-translated.png'), await session.screenshot());
    await openEditor(picture);
    await waitUntil(() => inEditor(`() => !window.__editor.translation.layer && !window.__editor.state.loading`), 'the box gone with the reload');
  });
} finally {
  await session.end().catch(() => {});
  driver.kill();
}
report();
