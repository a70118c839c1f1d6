// The text tool in Chromium on the annotate harness (region 100, 100, 300 × 200 at pixel
// ratio 2): placing, typing through the keyboard and through an input method, whole-character
// deletion, sizing by wheel and by corner, re-editing older texts, the history and the export.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import type { CDPSession, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { Harness, openAnnotateHarness } from './harness';

const shots = process.env.VANTRIX_SCREENSHOT_DIR ?? mkdtempSync(join(tmpdir(), 'vantrix-text-'));
const RED: [number, number, number] = [0xed, 0x1c, 0x24];
const FAMILY = '👨‍👩‍👧';

describe('text tool in Chromium', () => {
  const h = new Harness();
  let page: Page;
  let cdp: CDPSession;

  const inPage = <T>(fn: string): Promise<T> => page.evaluate(`(() => { const a = window.__annotate; ${fn} })()`) as Promise<T>;
  interface TextState { editing: boolean; field: string | null; nodes: Array<{ text: string; x: number; y: number; size: number; w: number; h: number }>; depth: number; redo: number; fontSize: number }
  const state = () => inPage<TextState>(`
    const e = a.engine, f = document.querySelector('textarea[data-text-editor]');
    return { editing: e.text.editing(), field: f ? f.value : null, depth: e.history.depth, redo: e.history.redo.length, fontSize: e.store.curFontSize,
      nodes: e.layers.annotation.getChildren().filter((n) => n.getAttr('_isText')).map((n) => ({ text: n.text(), x: n.x(), y: n.y(),
        size: n.fontSize(), w: n.width(), h: n.height() })) };`);
  const waitFor = async <T>(get: () => Promise<T>, ok: (v: T) => boolean, what: string): Promise<T> => {
    const deadline = Date.now() + 10_000;
    for (;;) {
      const v = await get();
      if (ok(v)) return v;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(v)}`);
      await page.waitForTimeout(20);
    }
  };
  const editing = (want = true) => waitFor(state, (s) => s.editing === want && (want ? s.field !== null : true), `editing ${want}`);
  const selection = () => inPage<[number, number]>(`const f = document.querySelector('textarea[data-text-editor]'); return [f.selectionStart, f.selectionEnd];`);
  const textTool = async () => {
    if ((await inPage('return a.engine.store.currentTool;')) !== 'text') await page.keyboard.press('t');
    expect(await inPage('return a.engine.store.currentTool;')).toBe('text');
  };
  const placeText = async (x: number, y: number) => {
    await textTool();
    await page.mouse.click(x, y);
    await editing();
  };
  // A loaded machine: every animation frame comes 300 ms late until the frames catch up.
  const slowFrames = () => inPage(`const raf = window.requestAnimationFrame.bind(window); window.__raf = raf; window.__late = 0;
    window.requestAnimationFrame = (cb) => { window.__late++; setTimeout(() => raf((t) => { window.__late--; cb(t); }), 300); return 0; }; return 0;`);
  const framesCaughtUp = async () => {
    await inPage('window.requestAnimationFrame = window.__raf; return 0;');
    await waitFor(() => inPage<number>('return window.__late;'), (n) => n === 0, 'the late frames');
  };
  const drag = async (x1: number, y1: number, x2: number, y2: number) => {
    await page.mouse.move(x1, y1);
    await page.mouse.down();
    await page.mouse.move((x1 + x2) / 2, (y1 + y2) / 2, { steps: 4 });
    await page.mouse.move(x2, y2, { steps: 4 });
    await page.mouse.up();
  };

  beforeAll(async () => {
    page = await openAnnotateHarness(h, shots, '100,100,300,200');
    cdp = await page.context().newCDPSession(page);
  }, 180_000);
  afterAll(() => h.stop());
  afterEach(() => expect(h.errors).toEqual([]));
  beforeEach(async () => {
    await inPage(`a.engine.text.end(); Object.assign(a.engine.store, { curFontSize: 24, curFontFamily: 'Microsoft YaHei', curColor: '#ED1C24', textBold: false, textItalic: false,
      textOutline: false, textUnderline: false, textStrike: false }); a.calls.length = 0; return a.restart();`);
  });

  it('places a text 12 px inside the click, keeps it through undo and redo, and exports its glyphs there', async () => {
    await placeText(150, 150);
    await page.keyboard.type('HH');
    await page.keyboard.press('Escape');
    await editing(false);
    // That Escape belonged to the field: the capture goes on.
    expect(await inPage('return a.calls;')).toEqual([]);
    const s = await state();
    expect(s.nodes).toMatchObject([{ text: 'HH', x: 150, y: 150, size: 24 }]);
    expect(s.depth).toBe(1);
    // Glyphs lie inside the inner margin: from (162, 162), 24 px high, in physical pixels of the export.
    const glyphs = () => inPage<number>(`return a.exportedCount(${(162 - 100) * 2}, ${(162 - 100) * 2}, ${s.nodes[0].w * 2 - 48}, 48, [${RED}]);`);
    const above = () => inPage<number>(`return a.exportedCount(${(150 - 100) * 2}, ${(140 - 100) * 2}, 100, 16, [${RED}]);`);
    expect(await glyphs()).toBeGreaterThan(100);
    expect(await above()).toBe(0);
    await page.keyboard.press('Control+z');
    expect(await state()).toMatchObject({ nodes: [], depth: 0, redo: 1 });
    expect(await glyphs()).toBe(0);
    await page.keyboard.press('Control+y');
    expect(await state()).toMatchObject({ nodes: [{ text: 'HH' }], depth: 1, redo: 0 });
    expect(await glyphs()).toBeGreaterThan(100);
  });

  it('takes English, Chinese through the input method, and emoji; Delete and Backspace remove an emoji whole', async () => {
    await placeText(130, 130);
    await page.keyboard.type('Hi ');
    // An input method composes into the hidden field: the canvas shows the composition as it goes.
    await cdp.send('Input.imeSetComposition', { text: 'zhong', selectionStart: 5, selectionEnd: 5 });
    await waitFor(state, (s) => s.nodes[0]?.text === 'Hi zhong', 'composition shown');
    await cdp.send('Input.imeSetComposition', { text: '中文', selectionStart: 2, selectionEnd: 2 });
    await cdp.send('Input.insertText', { text: '中文' });
    await waitFor(state, (s) => s.nodes[0]?.text === 'Hi 中文', 'composition committed');
    await page.keyboard.insertText(`${FAMILY}😀`);
    expect((await state()).nodes[0].text).toBe(`Hi 中文${FAMILY}😀`);
    await page.keyboard.press('Backspace');
    expect((await state()).nodes[0].text).toBe(`Hi 中文${FAMILY}`);
    // The caret steps over the family emoji in one go, and Delete takes all of it.
    await page.keyboard.press('ArrowLeft');
    expect(await selection()).toEqual([5, 5]);
    await page.keyboard.press('Delete');
    expect((await state()).nodes[0].text).toBe('Hi 中文');
    await page.keyboard.press('Delete');
    expect((await state()).nodes[0].text).toBe('Hi 中文');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    expect((await state()).nodes[0].text).toBe(' ');
    await page.keyboard.press('Control+z');
    expect((await state()).field).not.toBe('');
  });

  it('shows the caret and the frame while editing', async () => {
    await placeText(140, 140);
    await page.keyboard.type('Caret');
    const caret = await inPage<{ visible: boolean; points: number[] }>(`
      const c = a.engine.layers.caret.getChildren()[0]; return { visible: a.engine.layers.caret.visible(), points: c.points() };`);
    expect(caret.visible).toBe(true);
    // A caret line as high as the font size at the end of the string.
    expect(caret.points[3] - caret.points[1]).toBe(24);
    expect(caret.points[1]).toBe(152);
    await page.keyboard.press('Shift+Home');
    expect(await inPage('return a.engine.layers.textSelection.getChildren().length;')).toBe(1);
    await page.screenshot({ path: join(shots, 'text-editor.png') });
    // A click inside the edited text puts the caret there and keeps the edit past the blur's
    // grace time, even when a loaded machine holds the next frame longer than that grace.
    await slowFrames();
    await page.mouse.click(140 + 12 + 1, 140 + 20);
    await framesCaughtUp();
    expect((await state()).editing).toBe(true);
    expect(await selection()).toEqual([0, 0]);
    await page.keyboard.type('>');
    expect((await state()).nodes[0].text).toBe('>Caret');
  });

  it('the wheel sizes the edited text by 1.1 per notch, keeping its centre; 8 stays 8', async () => {
    await placeText(150, 150);
    await page.keyboard.type('Wheel');
    const centre = () => inPage<number[]>(`const r = a.engine.text.edited.getClientRect({ skipStroke: true }); return [r.x + r.width / 2, r.y + r.height / 2];`);
    const before = await centre();
    await page.mouse.move(600, 500);
    await page.mouse.wheel(0, -100);
    await waitFor(state, (s) => s.nodes[0].size === 26, 'size 26');
    expect((await state()).fontSize).toBe(26);
    const after = await centre();
    expect(Math.abs(after[0] - before[0])).toBeLessThan(1);
    expect(Math.abs(after[1] - before[1])).toBeLessThan(1);
    await inPage('a.engine.setters.setFontSize(8); return 0;');
    expect((await state()).nodes[0].size).toBe(8);
    await page.mouse.wheel(0, 100);
    await page.waitForTimeout(50);
    expect((await state()).nodes[0].size).toBe(8);
  });

  it('dragging the top-left corner to twice the distance doubles the size, the bottom-right corner stays', async () => {
    await placeText(200, 180);
    await page.keyboard.type('Size');
    const box = () => inPage<{ x: number; y: number; w: number; h: number }>(`const r = a.engine.text.edited.getClientRect({ skipStroke: true }); return { x: r.x, y: r.y, w: r.width, h: r.height };`);
    const b = await box();
    const br = { x: b.x + b.w, y: b.y + b.h };
    await drag(b.x, b.y, br.x - 2 * b.w, br.y - 2 * b.h);
    const s = await state();
    expect(s.nodes[0].size).toBe(48);
    expect(s.fontSize).toBe(48);
    const a = await box();
    expect(Math.abs(a.x + a.w - br.x)).toBeLessThan(1.5);
    expect(Math.abs(a.y + a.h - br.y)).toBeLessThan(1.5);
    // Far beyond and far inwards: never past 200, never under 8.
    const a2 = await box();
    await drag(a2.x, a2.y, a2.x - 700, a2.y - 700);
    expect((await state()).nodes[0].size).toBeLessThanOrEqual(200);
    const a3 = await box();
    await drag(a3.x, a3.y, a3.x + a3.w - 1, a3.y + a3.h - 1);
    expect((await state()).nodes[0].size).toBe(8);
  });

  it('a press inside an older text edits it at the press point; a press in its edge band moves it', async () => {
    await placeText(120, 120);
    await page.keyboard.type('abcd');
    await page.keyboard.press('Escape');
    await editing(false);
    // Something newer, so that the text is an older, frozen node.
    await page.keyboard.press('Alt+1');
    await drag(300, 250, 360, 290);
    const t = (await state()).nodes[0];
    // With the shape tool a press between b and c opens the text with the caret there.
    const bc = await inPage<number>(`const n = a.engine.text.hitTest({ x: 150, y: 140 }); const ctx = document.createElement('canvas').getContext('2d');
      ctx.font = 'normal 24px ' + n.fontFamily(); return ctx.measureText('a').width + ctx.measureText('b').width;`);
    await page.mouse.click(t.x + 12 + bc, t.y + 12 + 12);
    await editing();
    expect(await selection()).toEqual([2, 2]);
    await page.keyboard.type('X');
    expect((await state()).nodes[0].text).toBe('abXcd');
    expect((await state()).depth).toBe(2);
    await page.keyboard.press('Escape');
    await editing(false);
    // The edge band: 3 px inside the left edge, dragged by 40 px right and 20 down.
    const before = (await state()).nodes[0];
    await drag(before.x + 3, before.y + before.h / 2, before.x + 43, before.y + before.h / 2 + 20);
    const after = (await state()).nodes[0];
    expect([after.x - before.x, after.y - before.y]).toEqual([40, 20]);
    expect((await state()).editing).toBe(false);
    expect((await state()).nodes.length).toBe(1);
  });

  // The capture ends (or a new one starts) while a text is being moved: the page never sees
  // that press's release.
  it.each([
    { what: 'a kept text moved by its edge band', keepEditing: false },
    { what: 'the text being edited moved by its frame', keepEditing: true },
  ])('$what while the stage resets leaves nothing of it to the next capture', async ({ keepEditing }) => {
    await placeText(120, 120);
    await page.keyboard.type('abcd');
    if (!keepEditing) {
      await page.keyboard.press('Escape');
      await editing(false);
      await page.keyboard.press('Alt+1');
    }
    const t = (await state()).nodes[0];
    await page.mouse.move(t.x + 3, t.y + t.h / 2);
    await page.mouse.down();
    await page.mouse.move(t.x + 23, t.y + t.h / 2, { steps: 3 });
    await inPage('a.engine.resetStage(); return 0;');
    await page.mouse.up();
    await inPage('return a.restart();');
    expect((await state()).editing).toBe(false);
    expect(await inPage('return document.querySelectorAll("textarea[data-text-editor]").length;')).toBe(0);
    // The next capture draws, and its Escape reaches the capture.
    await page.keyboard.press('Alt+1');
    await drag(150, 150, 300, 250);
    expect(await inPage('return [a.engine.pointer.drawing, a.engine.layers.annotation.getChildren().map((n) => n.className)];'))
      .toEqual([false, ['Rect']]);
    await page.keyboard.press('Escape');
    expect(await inPage('return a.calls.slice();')).toContain('abortCapture');
  });

  it('an empty text stays as one undo step and reopens from a press inside its box', async () => {
    await placeText(220, 200);
    await page.keyboard.press('Escape');
    await editing(false);
    const s = await state();
    expect(s.nodes).toMatchObject([{ text: '', w: 24, h: 48 }]);
    expect(s.depth).toBe(1);
    await page.keyboard.press('Alt+3');
    await page.mouse.click(220 + 12, 200 + 24);
    await editing();
    expect((await state()).depth).toBe(1);
  });

  it('styles: bold, italic, underline, strike with outline, and white text gets a black outline', async () => {
    await placeText(150, 150);
    await page.keyboard.type('Style');
    for (const k of ['bold', 'italic', 'underline', 'strike', 'outline']) await page.click(`[data-text-style=${k}]`);
    expect((await state()).editing).toBe(true);
    const attrs = await inPage<Record<string, unknown>>(`const n = a.engine.text.edited; return { style: n.fontStyle(), deco: n.textDecoration(),
      stroke: n.stroke(), sw: n.strokeWidth(), strike: n.getAttr('_strike'), so: n.getAttr('_strikeOutline'), sow: n.getAttr('_strikeOutlineW') };`);
    expect(attrs).toEqual({ style: 'bold italic', deco: 'underline', stroke: '#ffffff', sw: 4, strike: true, so: true, sow: 4 });
    await page.click('[data-colour="#FFFFFF"]');
    expect(await inPage('return a.engine.text.edited.stroke();')).toBe('#000000');
    // The font list reaches the text after the edit ended too, with the current size.
    await page.keyboard.press('Escape');
    await editing(false);
    await inPage(`a.engine.store.curFontSize = 32; a.engine.setters.setFontFamily('Arial'); return 0;`);
    expect(await inPage('const n = a.engine.layers.annotation.getChildren()[0]; return [n.fontFamily(), n.fontSize()];')).toEqual(['Arial', 32]);
  });

  it('rotating by the handle turns the text about its centre; frame, squares and selection turn with it', async () => {
    await placeText(200, 200);
    await page.keyboard.type('Turn me');
    const geo = () => inPage<{ centre: number[]; rot: number; frameRot: number; squares: number[]; handle: number[] }>(`
      const e = a.engine, n = e.text.edited, f = e.text.editor.frame, c = n.getAbsoluteTransform().point({ x: n.width() / 2, y: n.height() / 2 });
      return { centre: [c.x, c.y], rot: n.rotation(), frameRot: f.rect.rotation(), squares: f.corners.map((q) => q.rotation()),
        handle: [f.rotate.x(), f.rotate.y()] };`);
    const g = await geo();
    // The handle sits 16 px above the middle of the top edge; dragged round to the right of the centre: a quarter turn.
    await drag(g.handle[0], g.handle[1], g.centre[0] + 80, g.centre[1]);
    const r = await geo();
    expect(Math.round(r.rot)).toBe(90);
    expect(r.centre.map(Math.round)).toEqual(g.centre.map(Math.round));
    expect(Math.round(r.frameRot)).toBe(90);
    expect(r.squares.map(Math.round)).toEqual([90, 90, 90, 90]);
    await page.keyboard.press('Shift+Home');
    expect(await inPage('return a.engine.layers.textSelection.getChildren().map((b) => Math.round(b.rotation()));')).toEqual([90]);
    await page.screenshot({ path: join(shots, 'text-rotated.png') });
  });

  describe('bars', () => {
    it('dragging the option bar by an empty spot moves the tool bar with it, keeping the gap', async () => {
      // The drag starts while the bars' placement for the new tool still waits for its frame;
      // that late placement must not put them back.
      await slowFrames();
      await textTool();
      await page.waitForSelector('#subbar');
      const tb0 = (await page.locator('#toolbar').boundingBox())!;
      const sb0 = (await page.locator('#subbar').boundingBox())!;
      // The grip is an empty spot of the bar.
      const grip = (await page.locator('#subbar [data-grip]').boundingBox())!;
      await drag(grip.x + grip.width / 2, grip.y + grip.height / 2, grip.x + grip.width / 2 - 30, grip.y + grip.height / 2 - 50);
      await framesCaughtUp();
      const tb1 = (await page.locator('#toolbar').boundingBox())!;
      const sb1 = (await page.locator('#subbar').boundingBox())!;
      expect([Math.round(sb1.x - sb0.x), Math.round(sb1.y - sb0.y)]).toEqual([-30, -50]);
      expect([Math.round(tb1.x - tb0.x), Math.round(tb1.y - tb0.y)]).toEqual([-30, -50]);
      // A press on a button does not drag.
      await drag(tb1.x + 60, tb1.y + tb1.height / 2, tb1.x + 160, tb1.y + 100);
      expect(Math.round((await page.locator('#toolbar').boundingBox())!.x)).toBe(Math.round(tb1.x));
    });

    it('the tool bar holds the ten tools in order, and each tool shows its own option groups', async () => {
      expect(await page.locator('#toolbar [data-tool]').evaluateAll((b) => b.map((x) => x.getAttribute('data-tool'))))
        .toEqual(['shape', 'arrow', 'pen', 'highlighter', 'mosaic', 'text', 'step', 'emoji', 'magnifier', 'eraser']);
      const groups = async (tool: string) => {
        await page.click(`#toolbar [data-tool=${tool}]`);
        return page.locator('#subbar [data-section]').evaluateAll((b) => [...new Set(b.map((x) => x.getAttribute('data-section')))]);
      };
      expect(await groups('text')).toEqual(['text', 'font', 'color']);
      expect(await groups('shape')).toEqual(['width', 'shapeKind', 'fill', 'color']);
      await page.click('#toolbar [data-tool=eraser]');
      expect(await page.locator('#subbar').isVisible()).toBe(false);
    });

    it('the colour tile shows the colour, a checkerboard under a see-through one, and opens the picker', async () => {
      await textTool();
      const tile = page.locator('#subbar [data-option=more-colours]');
      expect(await tile.evaluate((el) => el.classList.contains('checker'))).toBe(false);
      await inPage(`a.engine.setters.setCustomColor('#4F7CFF80'); return 0;`);
      expect(await tile.evaluate((el) => el.classList.contains('checker'))).toBe(true);
      expect(Number(await tile.evaluate((el) => (el.firstElementChild as HTMLElement).style.opacity))).toBeCloseTo(0x80 / 255, 3);
      await tile.click();
      await page.waitForSelector('.n-color-picker-panel');
      await page.screenshot({ path: join(shots, 'colour-picker.png') });
      await page.mouse.click(700, 50);
      await inPage(`a.engine.setters.setColor('#ED1C24'); return 0;`);
    });
  });
});
