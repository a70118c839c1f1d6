// The annotation engine in the real program: the harness page (a made-up capture at twice
// the page's size) in a window of its own, drawn on with real pointer and key input through
// WebKitWebDriver. Checks the handles, the bars, the export size and the history's depth
// lines in the program's log, and leaves a screenshot of the annotate phase.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { checkList, openConsole } from '../bridge/webdriver.mjs';

const [binary, outDir] = process.argv.slice(2);
const { check, report } = checkList();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Debug lines reach the log, and the region goes to annotation rather than straight to the clipboard.
const config = join(process.env.XDG_CONFIG_HOME, 'com.vantrix.app');
mkdirSync(config, { recursive: true });
writeFileSync(join(config, 'settings.json'), JSON.stringify({ log_level: 'verbose', capture_done_mode: 'annotate' }));
mkdirSync(outDir, { recursive: true });
// A crafted cut-out model under every catalogue name: it answers its input, so the cut-out's
// alpha is the region's normalised red channel.
const models = join(process.env.XDG_DATA_HOME, 'com.vantrix.app', 'models');
mkdirSync(models, { recursive: true });
for (const file of ['u2netp.onnx', 'isnet-general-use.onnx', 'rmbg14_quant.onnx', 'rmbg20_quant.onnx']) {
  execFileSync(join(dirname(binary), 'tests', 'vantrix_craft_cutout_model'), [join(models, file)]);
}

// Wide enough for the tool bar with all ten tools and the AI buttons to line up with the region's right edge.
const REGION = { x: 60, y: 120, w: 720, h: 260 };
const API = (body) => `() => { const a = window.__annotate; ${body} }`;
const KEY = { alt: '\uE00A', control: '\uE009' };

const { driver, session } = await openConsole(binary);
try {
  await session.run(`() => window.__vantrixBridge.op('window.setSize', { width: 800, height: 600 })`);
  await sleep(300);
  await session.navigate(`app://localhost/annotate-harness.html?ratio=2&region=${REGION.x},${REGION.y},${REGION.w},${REGION.h}`);
  await session.waitFor(`() => document.querySelector('#stage-host')?.dataset.ready === 'true'`, 'the annotate phase');

  const pointer = (steps) => session.cmd('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps }],
  });
  const drag = (x1, y1, x2, y2) => pointer([
    { type: 'pointerMove', x: x1, y: y1, origin: 'viewport', duration: 0 },
    { type: 'pointerDown', button: 0 },
    { type: 'pointerMove', x: Math.round((x1 + x2) / 2), y: Math.round((y1 + y2) / 2), origin: 'viewport', duration: 80 },
    { type: 'pointerMove', x: x2, y: y2, origin: 'viewport', duration: 80 },
    { type: 'pointerUp', button: 0 },
  ]);
  const keys = (...values) => session.cmd('POST', '/actions', {
    actions: [{
      type: 'key', id: 'keyboard',
      actions: [...values.map((value) => ({ type: 'keyDown', value })), ...values.reverse().map((value) => ({ type: 'keyUp', value }))],
    }],
  });

  await check('drawing with real input commits each node and selects it', async () => {
    await keys(KEY.alt, '2');
    await drag(220, 330, 330, 210);
    await keys(KEY.alt, '1');
    await drag(360, 160, 540, 250);
    await sleep(200);
    const s = await session.run(API(`const e = a.engine; return { tool: e.store.currentTool, depth: e.history.depth,
      nodes: e.layers.annotation.getChildren().map((n) => n.getAttr('_arrowKind') ?? n.getClassName()),
      selected: e.transformer.nodes().length, anchors: e.transformer.enabledAnchors().length };`));
    assert.deepEqual(s, { tool: 'shape', depth: 2, nodes: ['single', 'Rect'], selected: 1, anchors: 8 });
  });

  await check('eight handles on the region, the bars right-aligned just below it', async () => {
    const frame = await session.run(API(`return a.engine.layers.regionFrame.find('.sel-handle').map((n) => [n.x(), n.y(), n.opacity()]);`));
    const { x, y, w, h } = REGION;
    assert.deepEqual(frame, [[x, y, 1], [x + w / 2, y, 1], [x + w, y, 1], [x + w, y + h / 2, 1],
      [x + w, y + h, 1], [x + w / 2, y + h, 1], [x, y + h, 1], [x, y + h / 2, 1]]);
    const bars = await session.run(`() => ['toolbar', 'subbar'].map((id) => { const r = document.getElementById(id).getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })`);
    assert.equal(Math.round(bars[0][1]), y + h + 8);
    assert.equal(Math.round(Math.max(bars[0][2], bars[1][2])), x + w);
    assert.equal(Math.round(bars[1][1]), Math.round(bars[0][3] + 8));
    writeFileSync(join(outDir, 'annotate-phase.png'), await session.screenshot());
  });

  await check('undo and redo from the keyboard', async () => {
    await keys(KEY.control, 'z');
    assert.deepEqual(await session.run(API('return [a.engine.history.depth, a.engine.store.redoEmpty];')), [1, false]);
    await keys(KEY.control, 'y');
    assert.deepEqual(await session.run(API('return [a.engine.history.depth, a.engine.store.redoEmpty];')), [2, true]);
  });

  await check('the export has the capture ratio and no frame, handles or transformer', async () => {
    const png = await session.run(API('return a.exportPng();'));
    const bytes = Buffer.from(png.split(',')[1], 'base64');
    assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [REGION.w * 2, REGION.h * 2]);
    writeFileSync(join(outDir, 'export.png'), bytes);
    for (const [px, py] of [[0, 0], [REGION.w, 0], [REGION.w * 2 - 1, REGION.h * 2 - 1], [0, REGION.h]]) {
      const got = await session.run(API(`return a.exportedPixel(${px}, ${py});`));
      const want = await session.run(API(`return a.capturePixel(${REGION.x * 2 + px}, ${REGION.y * 2 + py});`));
      assert.deepEqual(got, want, `pixel ${px},${py}`);
    }
  });

  await check('AI cut-out runs the model on the region and its answer is what an output copies', async () => {
    await session.run(API('a.toasts.length = 0; document.querySelector("[data-action=cutout]").click(); return null;'));
    await session.waitFor(API('return a.toasts.length > 0;'), 'the cut-out answer');
    assert.deepEqual(await session.run(API('return a.toasts;')), ['Cutout complete']);
    // The exported region (what copy, save and pin take): its colours kept, its alpha the
    // model's map, so both fully clear and fully opaque pixels, and the red channel decides.
    const seen = await session.run(API(`
      const d = a.exportCanvas().getContext('2d').getImageData(0, 0, ${REGION.w * 2}, ${REGION.h * 2}).data;
      let clear = 0, opaque = 0, lowRed = 255, highRed = 0;
      for (let i = 0; i < d.length; i += 4) {
        if (d[i + 3] === 0) { clear++; lowRed = Math.min(lowRed, d[i]); }
        if (d[i + 3] === 255) { opaque++; highRed = Math.max(highRed, d[i]); }
      }
      return { clear, opaque, redder: highRed > lowRed };`));
    assert.ok(seen.clear > 0 && seen.opaque > 0 && seen.redder, JSON.stringify(seen));
    const [x, y] = [REGION.x * 2 + 4, REGION.y * 2 + 4];
    const got = await session.run(API(`return a.backgroundPixel(${x}, ${y});`));
    const want = await session.run(API(`return a.capturePixel(${x}, ${y});`));
    if (got[3] === 255) assert.deepEqual(got.slice(0, 3), want.slice(0, 3));
    writeFileSync(join(outDir, 'cutout.png'), await session.screenshot());
  });

  // A colour emoji reaches past the box of its text: in this web view the placed stamp's
  // bitmap must still hold the whole glyph, as an uncached drawing shows it.
  await check('a placed emoji stamp keeps its whole glyph', async () => {
    for (const glyph of ['😀', '🚀']) {
      await session.run(API(`a.engine.store.curEmoji = '${glyph}'; a.engine.store.scales.emoji = 1; return null;`));
      if (await session.run(API('return a.engine.store.currentTool;')) !== 'emoji') await keys(KEY.alt, '8');
      await pointer([{ type: 'pointerMove', x: 160, y: 200, origin: 'viewport', duration: 0 }, { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 }]);
      const [cached, whole] = await session.run(API(`const all = a.engine.layers.annotation.getChildren(), n = all[all.length - 1];
        if (!n || !n.getAttr('_isStamp') || !n.isCached()) return [null, null];
        const r = n.getClientRect(); const area = { x: r.x - 30, y: r.y - 30, width: r.width + 60, height: r.height + 60, pixelRatio: 2 };
        const inked = (c) => { const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let top = c.height, bottom = -1, sum = 0;
          for (let y = 0; y < c.height; y++) for (let x = 0; x < c.width; x++) { const al = d[(y * c.width + x) * 4 + 3]; if (al > 0) { top = Math.min(top, y); bottom = y; sum += al; } }
          return [top, bottom, sum]; };
        const cached = inked(n.toCanvas(area)); n.clearCache(); return [cached, inked(n.toCanvas(area))];`));
      assert.ok(cached, `${glyph}: no cached stamp was placed`);
      assert.ok(cached[0] <= whole[0] + 1 && cached[1] >= whole[1] - 1 && cached[2] > whole[2] * 0.98,
        `${glyph}: cached ${cached} against whole ${whole}`);
    }
  });

  await session.run(`() => window.__vantrixBridge.op('test.quit')`).catch(() => {});
} finally {
  await session.end();
  driver.kill();
}

await sleep(500);
await check('the history depth lines reached the program log', async () => {
  const logs = join(process.env.XDG_DATA_HOME, 'com.vantrix.app', 'logs');
  const text = readdirSync(logs).filter((f) => f.endsWith('.log')).map((f) => readFileSync(join(logs, f), 'utf8')).join('\n');
  for (const line of ['[标注] 画布初始化成功：screenshot 模式 尺寸=', '[标注] 撤销栈提交：当前深度=1', '[标注] 撤销栈提交：当前深度=2', '[标注] 绘制完成：工具=shape 节点数=2']) {
    assert.ok(text.includes(line), `missing: ${line}`);
  }
});

report();
