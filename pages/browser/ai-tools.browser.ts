// AI cut-out and AI erase on the annotation harness (a made-up 1600 × 1200 capture in an
// 800 × 600 page, pixel ratio 2, region 100, 100, 200 × 150), with the native answers made
// here: what is sent, what comes back into the background, and the failures.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { Harness, openAnnotateHarness } from './harness';

const shots = process.env.VANTRIX_SCREENSHOT_DIR ?? mkdtempSync(join(tmpdir(), 'vantrix-ai-'));
const NA = 'NOT_AVAILABLE:背景移除尚未提供';

describe('AI tools in Chromium', () => {
  const h = new Harness();
  let page: Page;

  const inPage = <T>(fn: string, arg?: unknown): Promise<T> =>
    page.evaluate(`((arg) => { const a = window.__annotate; ${fn} })(${JSON.stringify(arg ?? null)})`) as Promise<T>;
  const drag = async (points: Array<[number, number]>) => {
    await page.mouse.move(...points[0]);
    await page.mouse.down();
    for (const p of points.slice(1)) await page.mouse.move(...p, { steps: 2 });
    await page.mouse.up();
  };
  // The cut-out, or an erase with a rectangle stroke along `stroke`.
  const startAction = async (action: string, stroke: Array<[number, number]>) => {
    if (action === 'cutout') return page.click('[data-action=cutout]');
    await page.click('[data-action=aiErase]');
    await page.click('[data-ai-erase=rect]');
    await drag(stroke);
  };
  const calls = (cmd: string) => h.native.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  const until = async (what: () => Promise<boolean> | boolean, ms = 10_000) => {
    const end = Date.now() + ms;
    while (!(await what())) {
      if (Date.now() > end) throw new Error('condition not reached in time');
      await new Promise((r) => setTimeout(r, 25));
    }
  };
  const toasts = () => inPage<string[]>('return a.toasts.slice();');
  // A PNG made in the page: the region's size, with `paint` run on its 2D context.
  const pngOf = (w: number, h2: number, paint: string) => inPage<string>(`
    const c = document.createElement('canvas'); c.width = ${w}; c.height = ${h2};
    const ctx = c.getContext('2d'); ${paint}
    return c.toDataURL('image/png').split(',')[1];`);
  // Size and selected grey values of a Base64 PNG, read in the page.
  const readPng = (b64: string, at: Array<[number, number]>) => page.evaluate(async ([src, pts]) => {
    const img = new Image();
    img.src = `data:image/png;base64,${src}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const ctx = c.getContext('2d')!;
    ctx.drawImage(img, 0, 0);
    return { w: c.width, h: c.height, values: pts.map(([x, y]) => ctx.getImageData(x, y, 1, 1).data[0]) };
  }, [b64, at] as const);
  const bg = (x: number, y: number) => inPage<number[]>(`return a.backgroundPixel(${x}, ${y});`);
  const cap = (x: number, y: number) => inPage<number[]>(`return a.capturePixel(${x}, ${y});`);

  beforeAll(async () => {
    page = await openAnnotateHarness(h, shots);
  }, 180_000);
  afterAll(() => h.stop());
  afterEach(() => expect(h.errors).toEqual([]));
  beforeEach(async () => {
    h.native.answers.clear();
    await inPage('a.toasts.length = 0; Object.assign(a.engine.store, { aiEraseRegion: "brush" }); a.engine.store.widths.eraser = 30; return a.restart();');
    await inPage('return a.engine.loadAnnotatorPrefs(true);');
    h.native.calls.length = 0;
  });

  describe('cut-out', () => {
    it('sends the selection at the capture ratio and draws the answer back with its transparency', async () => {
      // Left half kept (opaque red), right half removed (transparent).
      const answer = await pngOf(400, 300, 'ctx.fillStyle = "#ff0000"; ctx.fillRect(0, 0, 200, 300);');
      h.native.answers.set('ai_remove_bg', () => answer);
      await page.click('[data-action=cutout]');
      await until(async () => (await toasts()).includes('Cutout complete'));
      const sent = await readPng(calls('ai_remove_bg')[0].pngBase64 as string, []);
      expect([sent.w, sent.h]).toEqual([400, 300]);
      // Background pixels: the region starts at 200, 200.
      expect(await bg(250, 350)).toEqual([255, 0, 0, 255]);
      expect((await bg(500, 350))[3]).toBe(0);
      expect(await bg(150, 150)).toEqual(await cap(150, 150));
      expect(await bg(650, 450)).toEqual(await cap(650, 450));
      expect(calls('bump_usage')).toContainEqual({ key: 'feature.cutout' });
      expect(await inPage('return getComputedStyle(a.engine.container).backgroundImage.includes("gradient");')).toBe(true);
      expect(await inPage('return a.engine.store.aiCutout.resultB64.length > 0;')).toBe(true);
      // The copy of the region carries the cut-out: its removed half is transparent.
      expect((await inPage<number[]>('return a.exportedPixel(300, 150);'))[3]).toBe(0);
      await page.mouse.move(700, 580);
      writeFileSync(join(shots, 'cutout.png'), await page.screenshot());
      // A new capture turns the backdrop off.
      await inPage('return a.restart();');
      expect(await inPage('return a.engine.container.style.backgroundImage;')).toBe('');
    });

    it.each([
      [NA, 'Not available in this version yet'],
      ['AI_SDK_UNAVAILABLE:抠图模型未就绪，请在设置中下载', '抠图模型未就绪，请在设置中下载'],
      ['AI_SDK_UNAVAILABLE:', 'This system version does not support AI Cutout'],
      ['推理失败: bad model', 'Cutout failed: 推理失败: bad model'],
    ])('answers %s with its toast and leaves the picture alone', async (error, shown) => {
      h.native.answers.set('ai_remove_bg', () => { throw new Error(error); });
      await page.click('[data-action=cutout]');
      await until(async () => (await toasts()).length > 0);
      expect((await toasts())[0]).toContain(shown);
      expect(await bg(300, 300)).toEqual(await cap(300, 300));
      expect(await inPage('return a.engine.store.aiCutout.processing;')).toBe(false);
    });

    it('drops an answer that arrives after its capture ended', async () => {
      let release!: () => void;
      const gate = new Promise<void>((r) => { release = r; });
      const answer = await pngOf(400, 300, '');
      h.native.answers.set('ai_remove_bg', async () => { await gate; return answer; });
      await page.click('[data-action=cutout]');
      await until(() => calls('ai_remove_bg').length === 1);
      await inPage('return a.restart();');
      release();
      await until(() => calls('dbg_log').some((l) => String(l.msg).includes('抠图结果到达时截图已结束')));
      expect(await bg(300, 300)).toEqual(await cap(300, 300));
      expect(await toasts()).toEqual([]);
    });

    it('on a processor without AVX2 opens the dialog, whose box hides the AI buttons', async () => {
      h.native.answers.set('get_ai_capability', () => ({ avx2: false }));
      h.native.answers.set('set_hide_ai_entry', () => null);
      await inPage('return a.engine.loadAnnotatorPrefs(true);');
      await page.click('[data-action=cutout]');
      await page.waitForSelector('[data-part=ai-unsupported]');
      expect(calls('ai_remove_bg')).toEqual([]);
      // A press on the mask outside the card closes it unchanged.
      await page.mouse.click(5, 5);
      await until(async () => (await page.$('[data-part=ai-unsupported]')) === null);
      await page.click('[data-action=aiErase]');
      await page.waitForSelector('[data-part=ai-unsupported]');
      expect(await inPage('return a.engine.store.aiEraseActive;')).toBe(false);
      writeFileSync(join(shots, 'ai-unsupported.png'), await page.screenshot());
      await page.click('[data-part=ai-unsupported-hide]');
      await page.click('[data-action=ai-unsupported-ok]');
      await until(() => calls('set_hide_ai_entry').length === 1);
      expect(calls('set_hide_ai_entry')).toEqual([{ hidden: true }]);
      expect(await page.$('[data-action=cutout]')).toBeNull();
      await inPage('a.engine.store.showAiButtons = true; return null;');
    });
  });

  describe('erase', () => {
    const erased = async () => (await calls('ai_erase')).length;
    const enter = async (region: 'brush' | 'rect' | 'lasso') => {
      await page.click('[data-action=aiErase]');
      expect(await inPage('return a.engine.store.aiEraseActive;')).toBe(true);
      if (region !== 'brush') await page.click(`[data-ai-erase=${region}]`);
    };

    it('sends a rectangle mask of the selection size and draws the answer back; the mode stays on', async () => {
      const answer = await pngOf(400, 300, 'ctx.fillStyle = "#00ff00"; ctx.fillRect(0, 0, 400, 300);');
      h.native.answers.set('ai_erase', () => answer);
      h.native.answers.set('track_event_cmd', () => null);
      await enter('rect');
      await drag([[150, 140], [180, 160], [200, 180]]);
      await until(async () => (await toasts()).includes('Erase complete'));
      const { imgBase64, maskBase64 } = calls('ai_erase')[0] as { imgBase64: string; maskBase64: string };
      const img = await readPng(imgBase64, []);
      // Mask pixels: the rectangle 150..200 × 140..180 is 100..200 × 80..160 in the mask.
      const mask = await readPng(maskBase64, [[150, 120], [101, 81], [90, 120], [210, 120], [150, 70], [150, 170]]);
      expect([img.w, img.h, mask.w, mask.h]).toEqual([400, 300, 400, 300]);
      expect(mask.values).toEqual([255, 255, 0, 0, 0, 0]);
      expect(await bg(300, 300)).toEqual([0, 255, 0, 255]);
      expect(calls('bump_usage')).toContainEqual({ key: 'feature.ai_erase' });
      expect(calls('track_event_cmd')).toContainEqual({ name: 'ai_erase_used', props: { region: 'rect' } });
      // The preview is gone; the mode stays for the next stroke and Escape leaves it.
      expect(await inPage('return a.engine.layers.annotation.find((n) => n.getAttr("_aiEraseStroke")).length;')).toBe(0);
      expect(await inPage('return a.engine.store.aiEraseActive;')).toBe(true);
      await page.keyboard.press('Escape');
      expect(await inPage('return [a.engine.store.aiEraseActive, a.engine.store.showSubbar];')).toEqual([false, false]);
    });

    it('ignores a rectangle of 3 × 10 and a click of the brush', async () => {
      h.native.answers.set('ai_erase', () => { throw new Error('unexpected'); });
      await enter('rect');
      await drag([[150, 140], [152, 145], [153, 150]]);
      await page.click('[data-ai-erase=brush]');
      await page.mouse.click(200, 170);
      expect(await erased()).toBe(0);
      expect(await inPage('return a.engine.layers.annotation.find((n) => n.getAttr("_aiEraseStroke")).length;')).toBe(0);
    });

    it('fills the left pixel column for a lasso that starts near the left side', async () => {
      h.native.answers.set('ai_erase', () => { throw new Error('ERASE_MODEL_MISSING:AI 擦图模型未就绪'); });
      await enter('lasso');
      await drag([[104, 200], [160, 140], [200, 220], [150, 230]]);
      await until(async () => (await toasts()).length > 0);
      expect(await toasts()).toEqual(['AI Erase model is not ready']);
      const mask = await readPng(calls('ai_erase')[0].maskBase64 as string, [[0, 10], [0, 290], [1, 10], [120, 150]]);
      expect(mask.values).toEqual([255, 255, 0, 255]);
      expect(await bg(300, 300)).toEqual(await cap(300, 300));
    });

    it('paints the brush at its width and clamps it to the selection', async () => {
      h.native.answers.set('ai_erase', () => { throw new Error(NA); });
      await enter('brush');
      await page.mouse.move(150, 200);
      await page.mouse.down();
      await page.mouse.move(250, 200, { steps: 2 });
      await page.mouse.move(350, 200, { steps: 2 });
      // The stroke's preview and the brush circle, with the option bar of the mode.
      writeFileSync(join(shots, 'erase-brush.png'), await page.screenshot());
      await page.mouse.up();
      await until(async () => (await toasts()).length > 0);
      expect(await toasts()).toEqual(['Not available in this version yet']);
      // Brush 30 page px = 60 mask px around row 200; clamped at the region's right side.
      const mask = await readPng(calls('ai_erase')[0].maskBase64 as string, [[200, 200], [200, 229], [200, 232], [399, 200], [60, 200]]);
      expect(mask.values).toEqual([255, 255, 0, 255, 0]);
    });

    it('needs a selection to start', async () => {
      await inPage('a.engine.setRegion(null); return null;');
      await page.click('[data-action=aiErase]');
      expect(await inPage('return a.engine.store.aiEraseActive;')).toBe(false);
      expect(await toasts()).toEqual(['Please select an area first']);
    });
  });

  // A stand-in model that changes nothing it is not asked to: its answer is the picture it
  // was sent. A rectangle drawn before the action is an annotation still, above the picture:
  // sent with the picture, it came back inside it and stayed after its undo.
  it.each([
    { action: 'cutout', command: 'ai_remove_bg', field: 'pngBase64', done: 'Cutout complete' },
    { action: 'erase', command: 'ai_erase', field: 'imgBase64', done: 'Erase complete' },
  ])('$action sends the picture without the annotations, which stay above it', async ({ action, command, field, done }) => {
    h.native.answers.set(command, (args) => args[field]);
    h.native.answers.set('track_event_cmd', () => null);
    await page.keyboard.press('Alt+1');
    expect(await inPage('return a.engine.store.currentTool;')).toBe('shape');
    await drag([[120, 120], [140, 135], [160, 150]]);
    // The rectangle's left side runs down page x 120: background x 240, exported x 40.
    const under = await cap(240, 270);
    expect(await inPage('return a.exportedPixel(40, 70);')).not.toEqual(under);
    // An erase over the rectangle's left side, which the stand-in gives back as it was sent.
    await startAction(action, [[108, 125], [120, 135], [132, 145]]);
    await until(async () => (await toasts()).includes(done));
    expect((await readPng(calls(command)[0][field] as string, [[40, 70]])).values).toEqual([under[0]]);
    expect(await bg(240, 270)).toEqual(under);
    if (action === 'erase') await page.keyboard.press('Escape');
    await page.keyboard.press('Control+z');
    expect(await inPage('return a.engine.layers.annotation.getChildren().length;')).toBe(0);
    expect(await inPage('return a.exportedPixel(40, 70);')).toEqual(under);
  });

  // The native side answers an erase fully opaque; after a cut-out only the painted pixels
  // may take that answer, or the removed background turned black all over the selection.
  it('an erase after a cut-out changes only what the stroke covers', async () => {
    const cut = await pngOf(400, 300, 'ctx.fillStyle = "#ff0000"; ctx.fillRect(0, 0, 200, 300);');
    const repaired = await pngOf(400, 300, 'ctx.fillStyle = "#00ff00"; ctx.fillRect(0, 0, 400, 300);');
    h.native.answers.set('ai_remove_bg', () => cut);
    h.native.answers.set('ai_erase', () => repaired);
    h.native.answers.set('track_event_cmd', () => null);
    await page.click('[data-action=cutout]');
    await until(async () => (await toasts()).includes('Cutout complete'));
    await page.click('[data-action=aiErase]');
    await page.click('[data-ai-erase=rect]');
    // Across the kept half's right side: page 180..240 × 150..200, background 360..480 × 300..400.
    await drag([[180, 150], [210, 175], [240, 200]]);
    await until(async () => (await toasts()).includes('Erase complete'));
    const green = [0, 255, 0, 255];
    expect([await bg(370, 350), await bg(470, 350)]).toEqual([green, green]);
    expect(await bg(250, 350)).toEqual([255, 0, 0, 255]);
    expect([(await bg(500, 350))[3], (await bg(450, 250))[3], (await bg(450, 450))[3]]).toEqual([0, 0, 0]);
    // The copy of the region has the same pixels: transparent beside the stroke.
    expect((await inPage<number[]>('return a.exportedPixel(350, 150);'))[3]).toBe(0);
  });

  // A service that answers with the translated picture itself: it becomes the background, and
  // what is drawn afterwards lies above it, on screen and in every export.
  it('a translated picture from the service goes under the annotations drawn after it', async () => {
    const red = [255, 0, 0, 255];
    const fused = await pngOf(400, 300, 'ctx.fillStyle = "#ff0000"; ctx.fillRect(0, 0, 400, 300);');
    h.native.answers.set('online_translate_image', () => ({ img_w: 400, img_h: 300, regions: [], fused_image_base64: fused }));
    h.native.answers.set('track_event_cmd', () => null);
    await page.click('[data-action=translate]');
    await until(async () => (await toasts()).includes('Translation complete'));
    expect(await bg(250, 350)).toEqual(red);
    await page.keyboard.press('Alt+1');
    await drag([[120, 120], [140, 135], [160, 150]]);
    expect(await inPage('return a.exportedPixel(40, 70);')).not.toEqual(red);
    expect(await inPage('return a.exportedPixel(100, 120);')).toEqual(red);
  });

  // The selection can move while the answer is on its way (the arrow keys nudge it): the
  // answer belongs to the part of the picture that was sent.
  it.each([
    { action: 'cutout', command: 'ai_remove_bg', done: 'Cutout complete', colour: [255, 0, 0, 255] },
    { action: 'erase', command: 'ai_erase', done: 'Erase complete', colour: [0, 255, 0, 255] },
  ])('draws the $action answer where the selection was when it was sent', async ({ action, command, done, colour }) => {
    const [r, g] = colour;
    const answer = await pngOf(400, 300, `ctx.fillStyle = "rgb(${r}, ${g}, 0)"; ctx.fillRect(0, 0, 400, 300);`);
    let release!: () => void;
    const gate = new Promise<void>((go) => { release = go; });
    h.native.answers.set(command, async () => { await gate; return answer; });
    h.native.answers.set('track_event_cmd', () => null);
    // An erase across the whole width of the selection: only the pixels a stroke covers change.
    await startAction(action, [[101, 150], [200, 180], [310, 200]]);
    await until(() => calls(command).length === 1);
    if (action === 'erase') await page.keyboard.press('Escape');
    await page.mouse.move(700, 550);
    for (let i = 0; i < 30; i++) await page.keyboard.press('ArrowRight');
    expect(await inPage('return a.engine.region.x;')).toBe(130);
    const outside = await cap(640, 350);  // right of the part sent, inside the moved selection
    release();
    await until(async () => (await toasts()).includes(done));
    // Background pixels: the part sent is 200..600 × 200..500.
    expect(await bg(210, 350)).toEqual(colour);
    expect(await bg(590, 350)).toEqual(colour);
    expect(await bg(640, 350)).toEqual(outside);
  });
});
