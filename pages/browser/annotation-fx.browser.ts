// The mosaic, blur, magnifier, step and emoji tools in Chromium, on the annotate harness
// (800 × 600 page, region 100, 100, 200 × 150): drawing, undo, redo and the exported pixels;
// the emoji panel.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { Harness, openAnnotateHarness } from './harness';

const shots = process.env.VANTRIX_SCREENSHOT_DIR ?? mkdtempSync(join(tmpdir(), 'vantrix-annotfx-'));

// Backgrounds painted in the page at the capture's size (k physical pixels per stage pixel).
const NOISE = `(w, h) => { const c = Object.assign(document.createElement('canvas'), { width: w, height: h });
  const ctx = c.getContext('2d'), img = ctx.createImageData(w, h);
  for (let i = 0; i < w * h; i++) { let v = Math.imul(i ^ 0x9e3779b9, 0x85ebca6b); v ^= v >>> 13; v = Math.imul(v, 0xc2b2ae35); v ^= v >>> 16;
    img.data[4 * i] = v & 255; img.data[4 * i + 1] = (v >>> 8) & 255; img.data[4 * i + 2] = (v >>> 16) & 255; img.data[4 * i + 3] = 255; }
  ctx.putImageData(img, 0, 0); return c; }`;
// Vertical stripes 10 stage pixels wide, red on even stripes and blue on odd ones.
const STRIPES = `(w, h, k) => { const c = Object.assign(document.createElement('canvas'), { width: w, height: h });
  const ctx = c.getContext('2d'); for (let x = 0; x * k < w; x += 10) { ctx.fillStyle = (x / 10) % 2 ? '#0000ff' : '#ff0000'; ctx.fillRect(x * k, 0, 10 * k, h); } return c; }`;

describe('mosaic, magnifier and stamp tools in Chromium', () => {
  const h = new Harness();
  let page: Page;

  const inPage = <T>(fn: string): Promise<T> => page.evaluate(`(() => { const a = window.__annotate; ${fn} })()`) as Promise<T>;
  const nodes = () => inPage<string[]>(`return a.engine.layers.annotation.getChildren().map((n) =>
    n.getAttr('_isMosaic') ? 'mosaic:' + n.getAttr('_mkind') : n.getAttr('_isMagnifier') ? 'magnifier' : n.getAttr('_stepVal') ? 'step:' + n.getAttr('_stepVal') : n.getAttr('_isStamp') ? 'emoji:' + n.text() : n.getClassName());`);
  const drag = async (x1: number, y1: number, x2: number, y2: number) => {
    await page.mouse.move(x1, y1);
    await page.mouse.down();
    await page.mouse.move((x1 + x2) / 2, (y1 + y2) / 2, { steps: 3 });
    await page.mouse.move(x2, y2, { steps: 3 });
    await page.mouse.up();
  };
  const useTool = async (key: string, tool: string) => {
    if ((await inPage('return a.engine.store.currentTool;')) !== tool) await page.keyboard.press(key);
    expect(await inPage('return a.engine.store.currentTool;')).toBe(tool);
  };
  const undo = () => page.keyboard.press('Control+z');
  const redo = () => page.keyboard.press('Control+y');
  // Puts a painted picture under the stage as the capture, at the engine's pixel ratio.
  const background = (painter: string) => inPage(`const k = a.engine.pixelRatio;
    const c = (${painter})(Math.round(800 * k), Math.round(600 * k), k); a.painted = c; a.showCanvas(c); return 0;`);
  // Pixels of the export (region-relative physical pixels) and of the painted capture under them.
  const exported = (x: number, y: number) => inPage<number[]>(`return [...a.exportCanvas().getContext('2d').getImageData(${x}, ${y}, 1, 1).data];`);

  beforeAll(async () => {
    page = await openAnnotateHarness(h, shots);
  }, 180_000);
  afterAll(() => h.stop());
  afterEach(() => expect(h.errors).toEqual([]));
  beforeEach(async () => {
    await inPage(`a.engine.store.emojiPanelOpen = false; Object.assign(a.engine.store, { mosaicKind: 'mosaic', stepType: 'arabic', stepVariant: 'upper', stepShape: 'circle', curEmoji: '😀', curColor: '#ED1C24' });
      Object.assign(a.engine.store.mosaicVal, { mosaic: 12, blur: 10 }); Object.assign(a.engine.store.magnifier, { zoom: 2, border: 'solid' });
      Object.assign(a.engine.store.scales, { step: 1, emoji: 1 }); a.engine.store.stepStart = 1; return a.restart();`);
  });

  describe('mosaic and blur', () => {
    it('draws a pixelated area whose cells are uniform in the export; undo and redo take it away and bring it back', async () => {
      await useTool('Alt+5', 'mosaic');
      await drag(120, 110, 220, 200);
      expect(await nodes()).toEqual(['mosaic:mosaic']);
      // Block 12 at ratio 2: cells of 24 physical pixels from the mosaic's corner, (40, 20) in the export.
      const cells = await inPage<{ uniform: boolean; differs: boolean }[]>(`const c = a.exportCanvas(), ctx = c.getContext('2d'), out = [];
        for (const [cx, cy] of [[0, 0], [1, 1], [3, 2], [6, 5]]) {
          const d = ctx.getImageData(40 + cx * 24, 20 + cy * 24, 24, 24).data;
          let uniform = true; for (let i = 4; i < d.length; i++) if (d[i] !== d[i % 4]) uniform = false;
          const src = a.capture.getContext('2d').getImageData(240 + cx * 24, 220 + cy * 24, 24, 24).data;
          let differs = false; for (let i = 4; i < src.length; i++) if (src[i] !== src[i % 4]) differs = true;
          out.push({ uniform, differs });
        } return out;`);
      expect(cells.map((c) => c.uniform)).toEqual([true, true, true, true]);
      // The capture under at least one of those cells is not flat, so uniformity is the filter's doing.
      expect(cells.some((c) => c.differs)).toBe(true);
      await undo();
      expect(await nodes()).toEqual([]);
      expect(await exported(60, 40)).toEqual(await inPage('return [...a.capture.getContext("2d").getImageData(260, 240, 1, 1).data];'));
      await redo();
      expect(await nodes()).toEqual(['mosaic:mosaic']);
    });

    it('an area under 5 px leaves nothing; 5 × 5 makes a mosaic', async () => {
      await useTool('Alt+5', 'mosaic');
      await drag(120, 110, 124, 200);
      expect(await nodes()).toEqual([]);
      await drag(130, 110, 135, 115);
      expect(await nodes()).toEqual(['mosaic:mosaic']);
    });

    it.each([
      { name: 'mosaic at its weakest block, 5', kind: 'mosaic', value: 5, ratio: 2 },
      { name: 'mosaic at its weakest block, 5, at ratio 1 with a one-pixel last column and row', kind: 'mosaic', value: 5, ratio: 1 },
      { name: 'blur at its weakest radius, 1', kind: 'blur', value: 1, ratio: 2 },
      { name: 'blur at its weakest radius, 1, at ratio 1', kind: 'blur', value: 1, ratio: 1 },
    ])('$name: no pixel of the exported area keeps the capture\'s value', async ({ kind, value, ratio }) => {
      await inPage(`a.engine.pixelRatio = ${ratio}; return 0;`);
      await background(NOISE);
      await inPage(`a.engine.store.mosaicKind = '${kind}'; a.engine.store.mosaicVal.${kind} = ${value}; return 0;`);
      await useTool('Alt+5', 'mosaic');
      // 101 × 76 stage pixels: at ratio 1 the blocks of 5 leave a last column and row one pixel wide.
      await drag(120, 110, 221, 186);
      expect(await nodes()).toEqual([`mosaic:${kind}`]);
      const same = await inPage<number>(`const k = a.engine.pixelRatio, c = a.exportCanvas();
        const x0 = 20 * k, y0 = 10 * k, w = 101 * k, h = 76 * k;
        const d = c.getContext('2d').getImageData(x0, y0, w, h).data, s = a.painted.getContext('2d').getImageData(120 * k, 110 * k, w, h).data;
        let same = 0; for (let i = 0; i < d.length; i += 4) if (d[i] === s[i] && d[i + 1] === s[i + 1] && d[i + 2] === s[i + 2]) same++;
        return same;`);
      expect(same).toBe(0);
    });

    it('the kind buttons turn the selected mosaic into a blur and back without taking its picture again', async () => {
      await useTool('Alt+5', 'mosaic');
      await drag(120, 110, 220, 200);
      const picture = await inPage('a.first = a.engine.layers.annotation.getChildren()[0].image(); return 0;');
      expect(picture).toBe(0);
      await page.click('[data-mosaic=blur]');
      expect(await nodes()).toEqual(['mosaic:blur']);
      expect(await page.textContent('#subbar label')).toBe('Blur');
      await page.click('[data-mosaic=mosaic]');
      expect(await nodes()).toEqual(['mosaic:mosaic']);
      expect(await inPage('return a.engine.layers.annotation.getChildren()[0].image() === a.first;')).toBe(true);
    });
    it('a dragged mosaic takes the picture of its new place', async () => {
      await background(STRIPES);
      await useTool('Alt+5', 'mosaic');
      await drag(120, 110, 220, 200);
      await inPage('a.first = a.engine.layers.annotation.getChildren()[0].image(); return 0;');
      await inPage('a.engine.layers.annotation.draw(); return 0;');
      await drag(170, 150, 185, 160);
      expect(await inPage('const n = a.engine.layers.annotation.getChildren()[0]; return [n.x(), n.y(), n.image() !== a.first];')).toEqual([135, 120, true]);
      const uniform = await inPage<boolean>(`const d = a.exportCanvas().getContext('2d').getImageData(70, 40, 24, 24).data;
        for (let i = 4; i < d.length; i++) if (d[i] !== d[i % 4]) return false; return true;`);
      expect(uniform).toBe(true);
    });
  });

  describe('magnifier', () => {
    it('shows its area enlarged by the zoom, follows a drag; undo and redo', async () => {
      await background(STRIPES);
      await useTool('Alt+9', 'magnifier');
      // A circle of radius 40 round (205, 175), dragged by its body to (215, 175).
      await drag(165, 135, 245, 215);
      expect(await nodes()).toEqual(['magnifier']);
      await inPage('a.engine.layers.annotation.draw(); return 0;'); // the hit canvas is otherwise redrawn on the next frame
      await drag(205, 175, 215, 175);
      expect(await inPage('const n = a.engine.layers.annotation.getChildren()[0]; return [n.x(), n.y(), n.radius(), n.stroke(), n.strokeWidth()];'))
        .toEqual([215, 175, 40, '#ED1C24', 2]);
      // Stage x → export x at ratio 2. Stripe of x is floor(x / 10): red when even.
      const colourAt = async (x: number) => {
        const [r, , b] = await exported((x - 100) * 2, (175 - 100) * 2);
        return r > 200 && b < 60 ? 'red' : b > 200 && r < 60 ? 'blue' : `${r},${b}`;
      };
      // Enlarged twice round x 215, stage x shows 215 + (x - 215) / 2; each probe's stripe differs from the one beneath.
      const probes = [[247, 'blue'], [183, 'blue'], [235, 'red'], [193, 'red']] as const;
      for (const [x, want] of probes) expect(await colourAt(x), `x ${x}`).toBe(want);
      await undo();
      expect(await nodes()).toEqual([]);
      expect(await colourAt(247)).toBe('red');
      await redo();
      expect(await nodes()).toEqual(['magnifier']);
      expect(await colourAt(247)).toBe('blue');
    });

    it('an area 39 px high leaves nothing; the zoom slider rounds to one decimal; the border turns dashed', async () => {
      await useTool('Alt+9', 'magnifier');
      await drag(120, 110, 320, 149);
      expect(await nodes()).toEqual([]);
      await drag(120, 110, 160, 150);
      expect(await nodes()).toEqual(['magnifier']);
      await page.locator('[data-option=zoom]').evaluate((el: HTMLInputElement) => {
        el.value = '1.55';
        el.dispatchEvent(new Event('input', { bubbles: true }));
      });
      expect(await inPage('return a.engine.store.magnifier.zoom;')).toBe(1.6);
      await page.click('[data-border=dashed]');
      expect(await inPage('const n = a.engine.layers.annotation.getChildren()[0]; return [n.dash(), n.getAttr("_magBorder")];')).toEqual([[6, 5], 'dashed']);
    });
  });

  const stepLabels = () => inPage<string[]>(`return a.engine.layers.annotation.getChildren().filter((n) => n.getAttr('_stepVal')).map((n) => n.findOne('Text').text());`);

  describe('stamps', () => {
    it('places 1, 2, 3; after an undo the next badge is 3; redo; the badges are in the export', async () => {
      await useTool('Alt+7', 'step');
      for (const [x, y] of [[130, 130], [180, 130], [230, 130]]) await page.mouse.click(x, y);
      expect(await nodes()).toEqual(['step:1', 'step:2', 'step:3']);
      await undo();
      expect(await nodes()).toEqual(['step:1', 'step:2']);
      expect(await inPage('return a.engine.stepCounter;')).toBe(3);
      await page.mouse.click(230, 200);
      expect(await nodes()).toEqual(['step:1', 'step:2', 'step:3']);
      await undo();
      await undo();
      expect(await inPage('return a.engine.stepCounter;')).toBe(2);
      await redo();
      expect(await inPage('return a.engine.stepCounter;')).toBe(3);
      // Inside the first badge's circle, beside its label: the badge colour.
      const [r, g, b] = await exported((130 - 11 - 100) * 2, (130 - 100) * 2);
      expect([r > 220, g < 60, b < 70]).toEqual([true, true, true]);
      // The preview of the next badge follows the pointer and stays out of the export.
      await page.mouse.move(260, 220);
      await page.mouse.move(262, 222);
      expect(await inPage('const n = a.engine.layers.preview.getChildren()[0]; return [n.opacity(), n.findOne("Text").text()];')).toEqual([0.75, '3']);
      const under = await exported((262 - 100) * 2, (222 - 100) * 2);
      expect(under).toEqual(await inPage('return [...a.capture.getContext("2d").getImageData(524, 444, 1, 1).data];'));
    });

    it.each([
      { type: 'letter', variant: null, start: 27, label: 'AA' },
      { type: 'letter', variant: 'lower', start: 27, label: 'aa' },
      { type: 'roman', variant: null, start: 4000, label: 'MMMM' },
      { type: 'cjk', variant: null, start: 110, label: '一百一十' },
      { type: 'cjkUpper', variant: null, start: 10, label: '拾' },
      { type: 'greek', variant: 'lower', start: 25, label: 'α' },
      { type: 'ganzhi', variant: 'zhi', start: 13, label: '子' },
    ])('the option bar sets $type $variant from $start: the badge reads $label', async ({ type, variant, start, label }) => {
      await useTool('Alt+7', 'step');
      await page.click(`[data-step-type=${type}]`);
      if (variant) await page.click(`[data-step-variant=${variant}]`);
      await page.fill('[data-option=stepStart]', String(start));
      expect(await page.textContent('[data-option=stepPreview]')).toBe(label);
      await page.mouse.click(200, 170);
      expect(await stepLabels()).toEqual([label]);
    });

    it('a start past 99999 stops there', async () => {
      await useTool('Alt+7', 'step');
      await page.fill('[data-option=stepStart]', '1000000000');
      expect(await inPage('return [a.engine.store.stepStart, a.engine.stepCounter];')).toEqual([99999, 99999]);
      expect(await page.inputValue('[data-option=stepStart]')).toBe('99999');
    });

    it('a long label in a circle makes a larger circle, in a rounded box a wider box', async () => {
      await useTool('Alt+7', 'step');
      await inPage('a.engine.setters.setStepStart(88888); return 0;');
      await page.mouse.click(160, 150);
      await page.click('[data-step-shape=rounded]');
      await page.mouse.click(240, 150);
      const boxes = await inPage<number[][]>('return a.engine.layers.annotation.getChildren().map((n) => [n.getAttr("_bw"), n.getAttr("_bh")]);');
      expect(boxes[0][0]).toBe(boxes[0][1]);
      expect(boxes[0][0]).toBeGreaterThan(50);
      expect(boxes[1][0]).toBeGreaterThan(boxes[1][1]);
      expect(boxes[1][1]).toBe(32);
    });

    it('a colour change reaches the preview, not the placed badge; the wheel scales the selected badge; the tool bar hides the preview', async () => {
      await useTool('Alt+7', 'step');
      await page.mouse.click(200, 170);
      await page.mouse.move(240, 200);
      await page.click('[data-colour="#22B14C"]');
      await page.mouse.move(250, 200);
      await page.mouse.move(251, 201);
      expect(await inPage(`return [a.engine.layers.annotation.getChildren()[0].findOne('Rect').fill(),
        a.engine.layers.preview.getChildren()[0].findOne('Rect').fill()];`)).toEqual(['#ED1C24', '#22B14C']);
      await page.mouse.wheel(0, -100);
      await expect.poll(() => inPage('return a.engine.layers.annotation.getChildren()[0].scaleX();')).toBeCloseTo(1.1, 5);
      expect(await inPage('return [a.engine.store.scales.step, a.engine.layers.annotation.getChildren()[0].isCached()];')).toEqual([1.1, true]);
      await page.hover('#toolbar [data-tool=shape]');
      expect(await inPage('return a.engine.layers.preview.getChildren().length;')).toBe(0);
    });

    it('places the current emoji, drawn into the export; undo and redo', async () => {
      await useTool('Alt+8', 'emoji');
      await page.mouse.click(200, 170);
      expect(await nodes()).toEqual(['emoji:😀']);
      const centre = await exported(200, 140);
      const capture = await inPage<number[]>('return [...a.capture.getContext("2d").getImageData(400, 340, 1, 1).data];');
      expect(Math.max(...centre.slice(0, 3).map((v, i) => Math.abs(v - capture[i])))).toBeGreaterThan(40);
      await undo();
      expect(await nodes()).toEqual([]);
      expect(await exported(200, 140)).toEqual(capture);
      await redo();
      expect(await nodes()).toEqual(['emoji:😀']);
    });

    it('the selected stamp moves by its edge band; a press in its middle places a new stamp', async () => {
      await useTool('Alt+8', 'emoji');
      await page.mouse.click(200, 170);
      const box = await inPage<{ x: number; y: number; width: number; height: number }>('return a.engine.layers.annotation.getChildren()[0].getClientRect();');
      const edge = [box.x + 2, box.y + box.height / 2];
      await drag(edge[0], edge[1], edge[0] + 30, edge[1] + 20);
      expect(await nodes()).toEqual(['emoji:😀']);
      const moved = await inPage<{ x: number; y: number; width: number; height: number }>('return a.engine.layers.annotation.getChildren()[0].getClientRect();');
      expect([Math.round(moved.x - box.x), Math.round(moved.y - box.y)]).toEqual([30, 20]);
      await page.mouse.click(moved.x + moved.width / 2, moved.y + moved.height / 2);
      expect(await nodes()).toEqual(['emoji:😀', 'emoji:😀']);
    });
  });

  describe('emoji panel', () => {
    const cells = (grid: string) => page.locator(`#emoji-panel [data-grid="${grid}"] .cell`);

    it('searches by name, takes a pick into the recent list and page storage, and switches categories', async () => {
      await inPage('localStorage.removeItem("vantrix.emoji.recent"); return 0;');
      await useTool('Alt+8', 'emoji');
      await page.click('[data-option=emojiMore]');
      await page.waitForSelector('#emoji-panel', { state: 'visible' });
      expect(await page.evaluate(() => document.activeElement?.getAttribute('data-emoji'))).toBe('search');
      await page.fill('#emoji-panel [data-emoji=search]', ' FIRE ');
      await expect.poll(() => cells('search').count()).toBe(11);
      await page.screenshot({ path: join(shots, 'emoji-search.png') });
      await cells('search').filter({ hasText: /^\s*🔥\s*$/ }).click();
      expect(await page.locator('#emoji-panel').isVisible()).toBe(false);
      expect(await inPage('return [a.engine.store.curEmoji, a.engine.store.recentEmojis[0]];')).toEqual(['🔥', '🔥']);
      expect(JSON.parse(await inPage<string>('return localStorage.getItem("vantrix.emoji.recent");'))[0]).toBe('🔥');
      expect(await page.textContent('#subbar [data-emoji-recent]')).toContain('🔥');
      // Opened again: no query, the recent tab first with the pick at its head.
      await page.click('[data-option=emojiMore]');
      expect(await page.inputValue('#emoji-panel [data-emoji=search]')).toBe('');
      expect(await cells('recent').first().textContent()).toContain('🔥');
      await page.click('#emoji-panel [data-tab=animal]');
      await expect.poll(() => cells('animal').count()).toBe(160);
      expect(await page.isVisible('#emoji-panel [data-grid=recent]')).toBe(false);
      await page.click('#emoji-panel [data-tab=food]');
      await expect.poll(() => cells('food').count()).toBe(131);
      expect(await page.isVisible('#emoji-panel [data-grid=animal]')).toBe(false);
      await page.fill('#emoji-panel [data-emoji=search]', 'zzzz-nothing');
      await expect.poll(() => page.textContent('#emoji-panel .empty')).toBe('No matching emoji');
      // A press on the stage closes it.
      await page.mouse.click(700, 80);
      expect(await page.locator('#emoji-panel').isVisible()).toBe(false);
    });

    it('a recent emoji on the option bar is chosen without opening the panel; another tool closes the panel', async () => {
      await useTool('Alt+8', 'emoji');
      await page.click('#subbar [data-emoji-recent="👍"]');
      expect(await inPage('return a.engine.store.curEmoji;')).toBe('👍');
      expect(await page.locator('#emoji-panel').isVisible()).toBe(false);
      await page.click('[data-option=emojiMore]');
      expect(await page.locator('#emoji-panel').isVisible()).toBe(true);
      await inPage('a.engine.setters.chooseTool("pen"); return 0;');
      await expect.poll(() => page.locator('#emoji-panel').isVisible()).toBe(false);
    });
  });

  describe.each(['en', 'ar'])('option bars in %s', (language) => {
    let bars: Page;
    const shot = (name: string) => bars.screenshot({ path: join(shots, `${language}-${name}.png`), clip: { x: 0, y: 240, width: 800, height: 360 } });

    beforeAll(async () => {
      h.native.language = language;
      bars = await h.open('annotate-harness.html?region=60,40,680,200&ratio=2', { viewport: { width: 800, height: 600 } });
      await bars.waitForSelector('#stage-host[data-ready=true]');
      h.native.language = 'system';
    });
    afterAll(() => bars.close());

    it('each tool shows its entries, and the emoji panel opens from its bar', async () => {
      expect(await bars.evaluate(() => document.documentElement.dir)).toBe(language === 'ar' ? 'rtl' : 'ltr');
      for (const [key, tool, entry] of [['Alt+5', 'mosaic', '[data-mosaic=blur]'], ['Alt+9', 'magnifier', '[data-border=dashed]'],
        ['Alt+7', 'step', '[data-option=stepStart]'], ['Alt+8', 'emoji', '[data-option=emojiMore]']]) {
        await bars.keyboard.press(key);
        await bars.waitForSelector(`#subbar ${entry}`, { state: 'visible' });
        await shot(tool);
      }
      await bars.click('[data-option=emojiMore]');
      await bars.waitForSelector('#emoji-panel', { state: 'visible' });
      await bars.click('#emoji-panel [data-tab=smiley]');
      await expect.poll(() => bars.locator('#emoji-panel [data-grid=smiley] .cell').count()).toBe(171);
      await bars.locator('#emoji-panel [data-grid=smiley] .cell').nth(9).hover();
      await bars.screenshot({ path: join(shots, `${language}-emoji-panel.png`) });
      const panel = (await bars.locator('#emoji-panel').boundingBox())!;
      expect([panel.x >= 4, panel.x + panel.width <= 796, panel.y >= 4, panel.y + panel.height <= 596]).toEqual([true, true, true, true]);
    });
  });
});

