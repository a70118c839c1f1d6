// The annotation engine in Chromium on a made-up 1600 × 1200 capture in an 800 × 600 page
// (pixel ratio 2), region 100, 100, 200 × 150: drawing, the history, the arrows, the pointer
// dispatch, keys and wheel, export, and how the annotate phase looks.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { Harness, openAnnotateHarness, screenPixel } from './harness';

const shots = process.env.VANTRIX_SCREENSHOT_DIR ?? mkdtempSync(join(tmpdir(), 'vantrix-annotate-'));

describe('annotation engine in Chromium', () => {
  const h = new Harness();
  let page: Page;

  // Runs in the page with the harness API as `a`.
  const inPage = <T>(fn: string): Promise<T> => page.evaluate(`(() => { const a = window.__annotate; ${fn} })()`) as Promise<T>;
  const state = () => inPage<{ tool: string | null; depth: number; redo: number; undoEmpty: boolean; redoEmpty: boolean; nodes: string[] }>(`
    const e = a.engine, s = e.store;
    return { tool: s.currentTool, depth: e.history.depth, redo: e.history.redo.length, undoEmpty: s.undoEmpty, redoEmpty: s.redoEmpty,
      nodes: e.layers.annotation.getChildren().map((n) => n.getAttr('_arrowKind') ?? n.getClassName()) };`);
  const drag = async (x1: number, y1: number, x2: number, y2: number, button: 'left' | 'right' = 'left') => {
    await page.mouse.move(x1, y1);
    await page.mouse.down({ button });
    await page.mouse.move((x1 + x2) / 2, (y1 + y2) / 2, { steps: 3 });
    await page.mouse.move(x2, y2, { steps: 3 });
    await page.mouse.up({ button });
  };
  const useTool = async (key: string, tool: string) => {
    if ((await state()).tool !== tool) await page.keyboard.press(key);
    expect((await state()).tool).toBe(tool);
  };

  beforeAll(async () => {
    page = await openAnnotateHarness(h, shots);
  }, 180_000);
  afterAll(() => h.stop());
  afterEach(() => expect(h.errors).toEqual([]));
  beforeEach(async () => {
    await inPage(`Object.assign(a.engine.store, { shapeKind: 'rect', arrowKind: 'single', highlighterKind: 'rect', curFill: false });
      Object.assign(a.engine.store.widths, { shape: 3, arrow: 3, pen: 3, highlighter: 3, eraser: 30 }); a.calls.length = 0; return a.restart();`);
    h.native.calls.length = 0;
  });

  it('exports the region at the capture ratio with the drawing but without frame, handles or transformer', async () => {
    await useTool('Alt+1', 'shape');
    await drag(150, 140, 250, 210);
    expect((await state()).nodes).toEqual(['Rect']);
    expect(await inPage('return a.engine.transformer.nodes().length;')).toBe(1);
    const png = await inPage<string>('return a.exportPng();');
    const bytes = Buffer.from(png.split(',')[1], 'base64');
    expect([bytes.readUInt32BE(16), bytes.readUInt32BE(20)]).toEqual([400, 300]);
    writeFileSync(join(shots, 'export.png'), bytes);
    // Under the eight handles and the blue outline: the capture's own pixels.
    const points = [[0, 0], [200, 0], [399, 0], [399, 150], [399, 299], [200, 299], [0, 299], [0, 150], [3, 80]];
    for (const [x, y] of points) {
      const got = await inPage(`return a.exportedPixel(${x}, ${y});`);
      expect(got, `${x},${y}`).toEqual(await inPage(`return a.capturePixel(${200 + x}, ${200 + y});`));
    }
    // The rectangle's stroke is there, in the current colour.
    expect(await inPage(`return a.exportedPixel(${(150 - 100) * 2}, ${(175 - 100) * 2});`)).toEqual([0xed, 0x1c, 0x24, 255]);
    expect(h.errors).toEqual([]);
  });

  // The tool bar's buttons export before they end what is under way (their press keeps the
  // focus where it is): an arrow drawn click by click is in the picture, a text's edit frame is not.
  it('exports an arrow still being drawn click by click', async () => {
    await useTool('Alt+2', 'arrow');
    await page.mouse.click(150, 150);
    await page.mouse.move(250, 150, { steps: 3 });
    await page.mouse.click(250, 150);
    await page.mouse.move(250, 230, { steps: 3 });
    expect(await inPage('return a.engine.polyline.active;')).toBe(true);
    expect(await inPage('return a.exportedCount(0, 0, 400, 300, [0xed, 0x1c, 0x24], 30);')).toBeGreaterThan(100);
    // As finishing keeps it: without the leg to the pointer, which goes on floating on the stage.
    expect(await inPage('return a.exportedPixel(300, 200);')).toEqual(await inPage('return a.capturePixel(500, 400);'));
    expect(await inPage('return a.engine.layers.preview.getChildren().find((n) => n.getAttr("points")).getAttr("points").length;')).toBe(6);
    await page.keyboard.press('Escape');
  });

  it('leaves the frame of a text being edited out of the export', async () => {
    await page.keyboard.press('t');
    await page.mouse.click(200, 200);
    await page.waitForFunction(() => !!document.querySelector('textarea[data-text-editor]'));
    await page.keyboard.type('Hi');
    const edges = await inPage<Array<[number, number]>>(`const r = a.engine.text.editor.frame.rect;
      const x = Math.round((r.x() - 100) * 2), y = Math.round((r.y() - 100) * 2), h = Math.round(r.height() * 2);
      return [[x, y], [x, y + Math.round(h / 2)]];`);
    expect(await inPage('return a.engine.text.editing();')).toBe(true);
    for (const [x, y] of edges) {
      expect(await inPage(`return a.exportedPixel(${x}, ${y});`), `${x},${y}`).toEqual(await inPage(`return a.capturePixel(${200 + x}, ${200 + y});`));
    }
    await inPage('a.engine.text.end(); return 0;');
  });

  it('a capture shown under the stage is on the screen and in the export, with the background layer hidden', async () => {
    const layerState = `const l = a.engine.layers.background;
      return { shown: a.capture.parentElement === a.engine.stage.content && a.capture.style.visibility !== 'hidden',
        first: a.engine.stage.content.firstChild === a.capture, layer: l.visible(), layerCanvas: l.getNativeCanvasElement().style.display };`;
    const layerPixels = 'const c = a.engine.layers.background.getNativeCanvasElement(); return c.width * c.height;';
    const fullLayer = await inPage<number>(layerPixels);
    await inPage('a.showCanvas(); return 0;');
    expect(await inPage(layerState)).toEqual({ shown: true, first: true, layer: false, layerCanvas: 'none' });
    // The hidden layer holds no second picture of the desktop's size meanwhile.
    expect(await inPage<number>(layerPixels)).toBeLessThanOrEqual(fullLayer / (800 * 600) * 4);
    // A flat spot of the made-up window inside the region: the capture's own colour on the screen.
    const [r, g, b] = await screenPixel(page, 150, 150);
    const want = await inPage<number[]>('return a.capturePixel(300, 300);');
    expect(Math.max(...[r, g, b].map((v, i) => Math.abs(v - want[i])))).toBeLessThanOrEqual(2);
    for (const [x, y] of [[0, 0], [399, 299], [3, 80]]) {
      expect(await inPage(`return a.exportedPixel(${x}, ${y});`), `${x},${y}`).toEqual(await inPage(`return a.capturePixel(${200 + x}, ${200 + y});`));
    }
    expect((await inPage<{ layer: boolean }>(layerState)).layer).toBe(false);
    // Another picture takes over: the shown canvas is hidden, the layer back.
    await inPage('a.hideShown(); return 0;');
    expect(await inPage(layerState)).toEqual({ shown: false, first: true, layer: true, layerCanvas: 'block' });
    // A new renderer's canvas replaces the old one under the stage.
    const pictures = await inPage<{ count: number; capture: boolean }>(`a.showCanvas(Object.assign(document.createElement('canvas'), { width: 8, height: 8 }));
      return { count: a.engine.stage.content.querySelectorAll('canvas[data-picture]').length, capture: !!a.capture.parentElement };`);
    expect(pictures).toEqual({ count: 1, capture: false });
    await inPage('a.hideShown(); return 0;');
    // A picture drawn in the layer itself has the layer at full size again.
    await inPage('return a.restart();');
    expect(await inPage<number>(layerPixels)).toBe(fullLayer);
  });

  it('the end of a capture hides the canvas shown under the stage until it shows the next picture', async () => {
    const shown = () => inPage<{ shown: boolean; inPage: boolean; layer: boolean }>(`return {
      shown: a.engine.background.shown === a.capture && a.capture.style.visibility !== 'hidden',
      inPage: a.capture.parentElement === a.engine.stage.content, layer: a.engine.layers.background.visible() };`);
    const want = await inPage<number[]>('return a.capturePixel(300, 300);');
    const off = async () => Math.max(...(await screenPixel(page, 150, 150)).map((v, i) => Math.abs(v - want[i])));
    await inPage('a.showCanvas(); return 0;');
    expect(await off()).toBeLessThanOrEqual(2);
    await inPage('a.clearBackground(); return 0;');
    // Still in the page, so that the next capture needs no new element, but no longer painted.
    expect(await shown()).toEqual({ shown: false, inPage: true, layer: true });
    expect(await off()).toBeGreaterThan(2);
    await inPage('a.showCanvas(); return 0;');
    expect(await shown()).toEqual({ shown: true, inPage: true, layer: false });
    expect(await off()).toBeLessThanOrEqual(2);
    await inPage('return a.restart();');
  });

  it('a new capture leaves the layers with nothing to show at 1 × 1, also after the stage changed size', async () => {
    const sizes = await inPage<{ idle: number[][]; full: number[] }>(`
      a.engine.stage.size({ width: 700, height: 500 });
      a.engine.resetStage();
      const l = a.engine.layers, size = (x) => [x.getNativeCanvasElement().width, x.getNativeCanvasElement().height];
      const idle = [l.background, l.annotation, l.textSelection, l.caret, l.transformer, l.preview, l.shade, l.regionFrame].map(size);
      return { idle, full: [a.engine.stage.width() * devicePixelRatio, a.engine.stage.height() * devicePixelRatio] };`);
    await inPage('return a.restart();');
    expect(sizes.full[0] / sizes.full[1]).toBeCloseTo(800 / 600);
    for (const [w, h] of sizes.idle) expect(w * h).toBeLessThanOrEqual(sizes.full[0] / 800 * (sizes.full[1] / 600));
    // The next picture has the background layer at full size again.
    expect(await inPage<number[]>('const c = a.engine.layers.background.getNativeCanvasElement(); return [c.width, c.height];'))
      .toEqual(sizes.full);
  });

  it('shows the annotate phase: eight handles on the region, the bars right-aligned below it', async () => {
    // Wide enough for the tool bar with all ten tools, so that its right edge can follow the region's.
    await inPage('a.engine.region = { x: 160, y: 120, w: 620, h: 260 }; return a.redraw();');
    await useTool('Alt+2', 'arrow');
    await drag(220, 330, 330, 210);
    await useTool('Alt+1', 'shape');
    await drag(360, 160, 540, 250);
    // The handles and the bars settle on a later frame, which a loaded machine holds back.
    await page.waitForFunction(() => {
      const a = (window as any).__annotate;
      return a.engine.layers.regionFrame.find('.sel-handle').every((n: { opacity(): number }) => n.opacity() === 1)
        && Math.round(document.getElementById('toolbar')!.getBoundingClientRect().top) === 120 + 260 + 8;
    }, null, { timeout: 10_000 });
    const handles = await inPage<number[]>(`return a.engine.layers.regionFrame.find('.sel-handle').map((n) => n.opacity());`);
    expect(handles).toEqual([1, 1, 1, 1, 1, 1, 1, 1]);
    const tb = (await page.locator('#toolbar').boundingBox())!;
    const sb = (await page.locator('#subbar').boundingBox())!;
    expect(Math.round(tb.y)).toBe(120 + 260 + 8);
    expect(Math.round(Math.max(tb.x + tb.width, sb.x + sb.width))).toBe(160 + 620);
    expect(Math.round(sb.y)).toBe(Math.round(tb.y + tb.height + 8));
    await page.screenshot({ path: join(shots, 'annotate-phase.png') });
  });

  const selected = () => inPage<{ kind: string; anchors: number; endpoints: number; draggable: boolean } | null>(`
    const e = a.engine, tr = e.transformer, n = tr.nodes()[0];
    return n ? { kind: n.getAttr('_arrowKind') ?? n.getClassName(), anchors: tr.resizeEnabled() ? tr.enabledAnchors().length : 0,
      endpoints: e.layers.transformer.find('.endpoint-handle').length, draggable: n.draggable() } : null;`);
  const logs = (part: string) =>
    h.native.calls.filter((c) => c.cmd === 'dbg_log' && String(c.args.msg).includes(part)).map((c) => String(c.args.msg));

  const step = async (op: string) => {
    switch (op) {
      case 'rect': await useTool('Alt+1', 'shape'); return drag(380, 300, 480, 360);
      case 'arrow': await useTool('Alt+2', 'arrow'); return drag(520, 300, 620, 380);
      case 'pen': await useTool('b', 'pen'); return drag(650, 300, 720, 350);
      case 'undo': return page.keyboard.press('Control+z');
      case 'redo': return page.keyboard.press('Control+y');
      case 'delete': return page.keyboard.press('Delete');
      case 'erase arrow': await useTool('e', 'eraser'); return page.mouse.click(570, 340);
      case 'to ellipse': return page.click('[data-shape=ellipse]');
      default: throw new Error(op);
    }
  };

  describe('history', () => {
    it.each([
      { name: 'undo, redo', steps: ['undo', 'redo'], nodes: [], flags: [true, true], sel: null, depths: [] },
      { name: 'rect, arrow, undo', steps: ['rect', 'arrow', 'undo'], nodes: ['Rect'], flags: [false, false], sel: { kind: 'Rect', anchors: 8, endpoints: 0, draggable: true }, depths: [1, 2] },
      { name: 'rect, arrow, undo, redo', steps: ['rect', 'arrow', 'undo', 'redo'], nodes: ['Rect', 'single'], flags: [false, true], sel: { kind: 'single', anchors: 0, endpoints: 2, draggable: true }, depths: [1, 2] },
      { name: 'rect, arrow, pen, erase arrow', steps: ['rect', 'arrow', 'pen', 'erase arrow'], nodes: ['Rect', 'Line'], flags: [false, false], sel: null, depths: [1, 2, 3] },
      { name: 'rect, arrow, pen, erase arrow, redo', steps: ['rect', 'arrow', 'pen', 'erase arrow', 'redo'], nodes: ['Rect', 'Line', 'single'], flags: [false, true], sel: { kind: 'single', anchors: 0, endpoints: 2, draggable: true }, depths: [1, 2, 3] },
      { name: 'rect, arrow, undo, undo, pen', steps: ['rect', 'arrow', 'undo', 'undo', 'pen'], nodes: ['Line'], flags: [false, true], sel: { kind: 'Line', anchors: 0, endpoints: 0, draggable: true }, depths: [1, 2, 1] },
      { name: 'rect, arrow, undo, delete', steps: ['rect', 'arrow', 'undo', 'delete'], nodes: [], flags: [true, false], sel: null, depths: [1, 2] },
      { name: 'rect, arrow, undo, delete, redo', steps: ['rect', 'arrow', 'undo', 'delete', 'redo'], nodes: ['single'], flags: [false, true], sel: { kind: 'single', anchors: 0, endpoints: 2, draggable: true }, depths: [1, 2] },
      { name: 'rect, to ellipse', steps: ['rect', 'to ellipse'], nodes: ['Ellipse'], flags: [false, true], sel: { kind: 'Ellipse', anchors: 8, endpoints: 0, draggable: true }, depths: [1] },
      { name: 'rect, to ellipse, undo', steps: ['rect', 'to ellipse', 'undo'], nodes: [], flags: [true, false], sel: null, depths: [1] },
    ])('$name', async ({ steps, nodes, flags, sel, depths }) => {
      for (const op of steps) await step(op);
      const s = await state();
      expect(s.nodes).toEqual(nodes);
      expect([s.undoEmpty, s.redoEmpty]).toEqual(flags);
      expect(await selected()).toEqual(sel);
      expect(await page.locator('[data-action=undo]').isDisabled()).toBe(flags[0]);
      expect(await page.locator('[data-action=redo]').isDisabled()).toBe(flags[1]);
      await expect.poll(() => logs('撤销栈提交')).toEqual(depths.map((d) => `[标注] 撤销栈提交：当前深度=${d}`));
    });

    it('logs a deletion, and a Delete with nothing selected deletes nothing', async () => {
      await step('rect');
      await step('delete');
      await step('delete');
      await expect.poll(() => logs('删除节点')).toEqual(['[标注] 删除节点：数量=1 剩余=0']);
      expect(h.native.calls.find((c) => c.cmd === 'dbg_log' && c.args.msg === '[标注] 删除节点：数量=1 剩余=0')?.args.level).toBe('info');
    });

    it('keeps only the newest node editable, and the first press on the previous tool\'s node only lets go of it', async () => {
      // Below the bars, which with all their tools reach this far right under the region.
      await useTool('Alt+1', 'shape');
      await drag(380, 400, 480, 460);
      await useTool('b', 'pen');
      const rectEdge = [380, 430] as const;
      await drag(rectEdge[0], rectEdge[1], 440, 450);
      expect((await state()).nodes).toEqual(['Rect']);
      await drag(rectEdge[0], rectEdge[1], 440, 450);
      expect((await state()).nodes).toEqual(['Rect', 'Line']);
      expect(await inPage('return a.engine.layers.annotation.getChildren().map((n) => [n.draggable(), n.listening()]);'))
        .toEqual([[false, false], [true, true]]);
    });
  });

  // RGBA of the annotation layer's own canvas at a stage point (device pixel ratio 1). The layer is
  // drawn first: its batched repaint waits for an animation frame, which a loaded machine delays.
  const inked = async (x: number, y: number) => {
    const px = await inPage<number[]>(`a.engine.layers.annotation.draw(); return [...a.engine.layers.annotation.getNativeCanvasElement().getContext('2d').getImageData(${x}, ${y}, 1, 1).data];`);
    return px[3] > 200 && px[0] > 200 && px[1] < 80;
  };
  const points = () => inPage<number[][]>(`return a.engine.layers.annotation.getChildren().map((n) => n.getAttr('points'));`);
  const click = (x: number, y: number, button: 'left' | 'right' | 'middle' = 'left') => page.mouse.click(x, y, { button });

  describe('arrows', () => {
    it('draws the double arrow of the worked example: flat shaft, heads at both ends with their notch', async () => {
      await useTool('Alt+2', 'arrow');
      await page.click('[data-arrow=double]');
      await drag(400, 450, 500, 450);
      expect((await state()).nodes).toEqual(['double']);
      expect(await points()).toEqual([[400, 450, 500, 450]]);
      expect(await inked(450, 450)).toBe(true); // shaft
      expect(await inked(450, 452)).toBe(false); // the shaft is 3 px wide
      expect(await inked(415, 456)).toBe(true); // start head, outside its notch
      expect(await inked(415, 452)).toBe(false); // inside the notch
      expect(await inked(485, 444)).toBe(true); // end head
    });

    it.each([
      { name: 'a click within 4 px, then Enter, leaves nothing', steps: async () => { await drag(400, 450, 403, 452); await page.keyboard.press('Enter'); }, expected: [] },
      { name: 'a click, a click at a second place, then Enter, gives a two-point arrow', steps: async () => { await click(400, 450); await click(500, 470); await page.keyboard.press('Enter'); }, expected: [[400, 450, 500, 470]] },
      { name: 'a click exactly at the first point, then Enter, leaves nothing', steps: async () => { await click(400, 450); await click(400, 450); await page.keyboard.press('Enter'); }, expected: [] },
      { name: 'the same with a right click leaves a dot', steps: async () => { await click(400, 450); await click(400, 450); await click(400, 450, 'right'); }, expected: [[400, 450, 400, 450]] },
      { name: 'a right click without movement leaves nothing', steps: async () => { await click(400, 450, 'right'); }, expected: [] },
      { name: 'a middle press adds no vertex', steps: async () => { await click(400, 450); await click(450, 480, 'middle'); await click(500, 470); await page.keyboard.press('Enter'); }, expected: [[400, 450, 500, 470]] },
      { name: 'Escape discards it', steps: async () => { await click(400, 450); await click(500, 470); await page.keyboard.press('Escape'); }, expected: [] },
      { name: 'choosing another tool commits it', steps: async () => { await click(400, 450); await click(500, 470); await page.keyboard.press('b'); }, expected: [[400, 450, 500, 470]] },
    ])('click-click: $name', async ({ steps, expected }) => {
      await useTool('Alt+2', 'arrow');
      await steps();
      expect(await points()).toEqual(expected);
      expect(await inPage('return a.engine.layers.preview.getChildren().length;')).toBe(0);
      expect(await inPage('return a.engine.polyline.active;')).toBe(false);
      expect((await state()).undoEmpty).toBe(expected.length === 0);
      expect(await inPage('return a.calls;')).toEqual([]);
    });

    it('a right click commits the dot of the stroke width', async () => {
      await useTool('Alt+2', 'arrow');
      await click(400, 450);
      await click(400, 450);
      await click(400, 450, 'right');
      expect(await inked(400, 450)).toBe(true);
      expect(await inked(403, 450)).toBe(false);
    });

    it('after a double click the head points along +x', async () => {
      await useTool('Alt+2', 'arrow');
      await click(400, 420);
      await page.mouse.dblclick(500, 520);
      await page.keyboard.press('Enter');
      expect(await points()).toEqual([[400, 420, 500, 520, 500, 520]]);
      expect(await inked(490, 520)).toBe(true);
      expect(await inked(500, 510)).toBe(false);
    });

    it('an arrow dragged by its body and given another kind stays where it was dragged', async () => {
      await useTool('Alt+2', 'arrow');
      await drag(400, 450, 500, 450);
      await drag(450, 450, 470, 480); // the selected arrow moves by its body
      expect(await inPage('return a.engine.layers.annotation.getChildren()[0].position();')).toEqual({ x: 20, y: 30 });
      await page.click('[data-arrow=line]');
      expect((await state()).nodes).toEqual(['Line']);
      expect(await inPage('const n = a.engine.layers.annotation.getChildren()[0]; return [n.position(), n.points(), n.getAttr("_endpoints")];'))
        .toEqual([{ x: 20, y: 30 }, [400, 450, 500, 450], true]);
      expect((await state()).depth).toBe(1);
    });
  });

  const cursor = () => inPage<string>('return a.engine.stage.container().style.cursor;');
  const region = () => inPage<{ x: number; y: number; w: number; h: number }>('return a.engine.region;');

  describe('pointer dispatch', () => {
    it('picking another arrow kind during a click-click arrow commits it and rebuilds it in that kind', async () => {
      await useTool('Alt+2', 'arrow');
      await click(400, 450);
      await click(500, 470);
      await page.click('[data-arrow=plain]');
      expect((await state()).nodes).toEqual(['plain']);
      expect(await points()).toEqual([[400, 450, 500, 470]]);
    });

    it.each([
      { name: 'no tool, inside the region', tool: null, at: [200, 175], cursor: 'move' },
      { name: 'no tool, on the left edge', tool: null, at: [104, 175], cursor: 'ew-resize' },
      { name: 'no tool, far outside at the top left', tool: null, at: [30, 40], cursor: 'nwse-resize' },
      { name: 'shape, on the region handle', tool: ['Alt+1', 'shape'], at: [300, 250], cursor: 'nwse-resize' },
      { name: 'shape, anywhere else', tool: ['Alt+1', 'shape'], at: [500, 500], cursor: 'crosshair' },
      { name: 'highlighter rectangle', tool: ['Alt+4', 'highlighter'], at: [500, 500], cursor: 'crosshair' },
      { name: 'pen', tool: ['b', 'pen'], at: [500, 500], cursor: /^url\("data:image\/svg\+xml,.*"\) 14 14, crosshair$/ },
      { name: 'eraser', tool: ['e', 'eraser'], at: [500, 500], cursor: /^url\("data:image\/svg\+xml,.*"\) 2 22, pointer$/ },
    ] as const)('hover cursor: $name', async ({ tool, at, cursor: expected }) => {
      if (tool) await useTool(tool[0], tool[1]);
      await page.mouse.move(at[0] - 5, at[1] - 5);
      await page.mouse.move(at[0], at[1]);
      if (typeof expected === 'string') expect(await cursor()).toBe(expected);
      else expect(await cursor()).toMatch(expected);
    });

    it('the pen shows the move cursor over its selected stroke and the stroke cursor elsewhere', async () => {
      await useTool('b', 'pen');
      await drag(420, 420, 520, 420);
      await inPage('a.engine.layers.annotation.draw();'); // the hit canvas is otherwise redrawn on the next frame
      await page.mouse.move(470, 421);
      expect(await cursor()).toBe('move');
      await page.mouse.move(470, 520);
      expect(await cursor()).toMatch(/^url\(/);
    });

    it('a press 50 px left of the region makes the left side jump to the pointer, then follow it', async () => {
      await drag(50, 175, 70, 180);
      expect(await region()).toEqual({ x: 70, y: 100, w: 230, h: 150 });
      await expect.poll(() => logs('选区拖曳探针')[0] ?? '').toMatch(/^\[选区拖曳探针\] 标签=resize:w:jump /);
      expect(await page.textContent('#size-hint')).toBe('460 × 300');
    });

    it('moving the region is clamped at the stage edges and keeps its size', async () => {
      await drag(200, 175, 0, 599);
      expect(await region()).toEqual({ x: 0, y: 450, w: 200, h: 150 });
    });

    it('a region handle drags the region toward the pointer, also with a tool chosen', async () => {
      await useTool('b', 'pen');
      await drag(300, 250, 360, 320);
      expect(await region()).toEqual({ x: 100, y: 100, w: 260, h: 220 });
      expect(await inPage(`return a.engine.layers.regionFrame.find('.sel-handle').map((n) => [n.x(), n.y()]);`))
        .toEqual([[100, 100], [230, 100], [360, 100], [360, 210], [360, 320], [230, 320], [100, 320], [100, 210]]);
      expect((await state()).nodes).toEqual([]);
    });

    it('hides the handles of a small region, which still answer a drag', async () => {
      await drag(300, 250, 140, 140);
      expect(await region()).toEqual({ x: 100, y: 100, w: 40, h: 40 });
      expect(await inPage(`return a.engine.layers.regionFrame.find('.sel-handle').map((n) => n.opacity());`)).toEqual(Array(8).fill(0));
      await drag(140, 140, 200, 200);
      expect(await region()).toEqual({ x: 100, y: 100, w: 100, h: 100 });
    });

    it('never lets the context menu open on the stage', async () => {
      const prevented = await page.evaluate(() => {
        const canvas = document.querySelector('#stage-host canvas')!;
        const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 400, clientY: 400 });
        canvas.dispatchEvent(e);
        return e.defaultPrevented;
      });
      expect(prevented).toBe(true);
    });

    it('the eraser removes one node under the pointer; a line only near its segments', async () => {
      await useTool('Alt+2', 'arrow');
      await page.click('[data-arrow=line]');
      await drag(400, 400, 600, 600);
      await useTool('Alt+1', 'shape');
      await drag(620, 400, 700, 450);
      await useTool('e', 'eraser');
      await click(560, 420); // inside the line's box, far from the line
      expect((await state()).nodes).toEqual(['Line', 'Rect']);
      await click(508, 500); // within max(2w, 20) / 2 of the line
      expect((await state()).nodes).toEqual(['Rect']);
      expect((await state()).redoEmpty).toBe(false);
    });
  });

  const selectedAttrs = (names: string[]) =>
    inPage<unknown[]>(`const n = a.engine.transformer.nodes()[0]; return ${JSON.stringify(names)}.map((k) => n.getAttr(k));`);
  const wheel = async (dy: number, at: [number, number] = [500, 500]) => {
    await page.mouse.move(at[0], at[1]);
    await page.mouse.wheel(0, dy);
    await page.waitForTimeout(30);
  };
  // A loaded machine may take the browser a while to handle the wheel; the hint then comes late.
  const hint = () => page.locator('#wheel-hint').textContent({ timeout: 5000 }).catch(() => null);

  describe('keys and wheel', () => {
    it('B twice leaves no tool chosen; Alt+digit picks by tool order', async () => {
      await page.keyboard.press('b');
      await page.keyboard.press('Shift+B');
      expect((await state()).tool).toBeNull();
      await page.keyboard.press('Alt+4');
      expect((await state()).tool).toBe('highlighter');
      await page.keyboard.press('Alt+0');
      expect((await state()).tool).toBe('eraser');
      expect(await page.locator('#subbar').isVisible()).toBe(false);
    });

    it.each([
      { name: '→ moves the region by 1', key: 'ArrowRight', from: { x: 100, y: 100, w: 200, h: 150 }, to: { x: 101, y: 100, w: 200, h: 150 } },
      { name: 'Ctrl+← at the left edge does not move it', key: 'Control+ArrowLeft', from: { x: 0, y: 100, w: 200, h: 150 }, to: { x: 0, y: 100, w: 200, h: 150 } },
      { name: 'Ctrl+↓ grows it downward', key: 'Control+ArrowDown', from: { x: 100, y: 100, w: 200, h: 150 }, to: { x: 100, y: 100, w: 200, h: 151 } },
      { name: 'Shift+→ on a region 8 px wide leaves it 8 px wide', key: 'Shift+ArrowRight', from: { x: 100, y: 100, w: 8, h: 150 }, to: { x: 100, y: 100, w: 8, h: 150 } },
      { name: 'Ctrl+Shift+→ grows it: Ctrl wins', key: 'Control+Shift+ArrowRight', from: { x: 100, y: 100, w: 200, h: 150 }, to: { x: 100, y: 100, w: 201, h: 150 } },
    ])('$name', async ({ key, from, to }) => {
      await inPage(`a.engine.region = ${JSON.stringify(from)}; return a.redraw();`);
      await page.keyboard.press(key);
      expect(await region()).toEqual(to);
    });

    it.each([
      { key: 'Enter', call: 'copySelection' },
      { key: 'Escape', call: 'abortCapture' },
      { key: 'Control+s', call: 'saveAs' },
      { key: 'Control+Shift+S', call: 'quickSave' },
      { key: 'Alt+t', call: 'pinSelection' },
    ])('$key runs $call', async ({ key, call }) => {
      await page.keyboard.press(key);
      expect(await inPage('return a.calls;')).toEqual([call]);
    });

    it('W moves the system pointer by one physical pixel from the last pointer position', async () => {
      await page.mouse.move(300, 200);
      await page.keyboard.press('w');
      await expect.poll(() => h.native.calls.filter((c) => c.cmd === 'set_cursor_pos').map((c) => c.args)).toEqual([{ x: 600, y: 399 }]);
      expect(await inPage('return a.engine.lastPointer;')).toEqual({ x: 300, y: 199.5 });
    });

    it('the backquote shows the captured pointer picture, which an export carries', async () => {
      // Moves inside the short pointer pause after a key go unseen; a loaded machine can be in it.
      await expect.poll(async () => {
        await page.mouse.move(151, 151);
        await page.mouse.move(150, 150);
        return inPage('return a.engine.lastPointer;');
      }).toEqual({ x: 150, y: 150 });
      await page.keyboard.press('`');
      expect(await inPage('return [a.engine.store.showCursor, a.engine.cursorPicture.visible(), a.engine.cursorPicture.position()];'))
        .toEqual([true, true, { x: 150, y: 150 }]);
      expect(await inPage('return a.exportedPixel(102, 110);')).toEqual([255, 255, 255, 255]);
      await page.keyboard.press('`');
      expect(await inPage('return [a.engine.store.showCursor, a.engine.cursorPicture];')).toEqual([false, null]);
    });

    it.each([
      { name: 'pen width up', tool: ['b', 'pen'], dy: -100, text: '粗细 4 px', check: 'return a.engine.store.widths.pen;', value: 4 },
      { name: 'mosaic at 50 stays 50', tool: ['Alt+5', 'mosaic'], setup: 'a.engine.store.mosaicVal.mosaic = 50;', dy: -100, text: '马赛克 50', check: 'return a.engine.store.mosaicVal.mosaic;', value: 50 },
      { name: 'blur at 1 going down stays 1', tool: ['Alt+5', 'mosaic'], setup: "a.engine.store.mosaicKind = 'blur'; a.engine.store.mosaicVal.blur = 1;", dy: 100, text: '模糊 1', check: 'return a.engine.store.mosaicVal.blur;', value: 1 },
      { name: 'magnifier zoom', tool: ['Alt+9', 'magnifier'], dy: -100, text: '放大 2.1×', check: 'return a.engine.store.magnifier.zoom;', value: 2.1 },
      { name: 'text size', tool: ['t', 'text'], dy: 100, text: '字号 23 px', check: 'return a.engine.store.curFontSize;', value: 23 },
      { name: 'step scale', tool: ['Alt+7', 'step'], dy: -100, text: '大小 110%', check: 'return a.engine.store.scales.step;', value: 1.1 },
      { name: 'eraser brush', tool: ['e', 'eraser'], dy: -100, text: '笔刷 31 px', check: 'return a.engine.store.widths.eraser;', value: 31 },
    ])('wheel: $name', async ({ tool, setup, dy, text, check, value }) => {
      await inPage(`Object.assign(a.engine.store, { mosaicKind: 'mosaic', curFontSize: 24 }); Object.assign(a.engine.store.mosaicVal, { mosaic: 12, blur: 10 });
        a.engine.store.magnifier.zoom = 2; a.engine.store.scales.step = 1; a.engine.store.widths.eraser = 30; ${setup ?? ''} return 0;`);
      await useTool(tool[0], tool[1]);
      await wheel(dy);
      expect(await hint()).toBe(text);
      expect(await inPage(check)).toBeCloseTo(value, 5);
    });

    it('with no tool the wheel does nothing', async () => {
      await wheel(-100);
      expect(await page.locator('#wheel-hint').count()).toBe(0);
      expect(await inPage('return a.engine.store.widths;')).toEqual({ shape: 3, arrow: 3, pen: 3, highlighter: 3, step: 3, eraser: 30 });
    });

    it('the wheel restyles the selected rectangle', async () => {
      await useTool('Alt+1', 'shape');
      await drag(400, 400, 500, 480);
      await wheel(-100);
      await wheel(-100);
      await page.waitForFunction(() => (window as any).__annotate.engine.transformer.nodes()[0]?.strokeWidth() === 5, null, { timeout: 10_000 });
      expect(await selectedAttrs(['strokeWidth', 'hitStrokeWidth'])).toEqual([5, 16]);
    });
  });

  describe('restyling from the option bar', () => {
    it('a highlighter brush of width 3 strokes 9; the width slider at 10 makes it 30', async () => {
      await useTool('Alt+4', 'highlighter');
      await page.click('[data-highlighter=brush]');
      await drag(400, 400, 500, 450);
      expect(await selectedAttrs(['strokeWidth', 'opacity', 'globalCompositeOperation', '_wMul', '_noHandles'])).toEqual([9, 0.4, 'multiply', 3, true]);
      await page.locator('[data-option=width]').evaluate((el: HTMLInputElement) => {
        el.value = '10';
        el.dispatchEvent(new Event('input', { bubbles: true }));
      });
      expect(await selectedAttrs(['strokeWidth'])).toEqual([30]);
    });

    it('colour and fill reach the selected rectangle; a highlight rectangle takes the colour as its fill', async () => {
      await useTool('Alt+1', 'shape');
      await drag(400, 400, 500, 480);
      await page.click('[data-colour="#22B14C"]');
      await page.click('[data-option=fill]');
      expect(await selectedAttrs(['stroke', 'fill', 'fillEnabled'])).toEqual(['#22B14C', '#22B14C', true]);
      await page.click('[data-option=fill]');
      expect(await selectedAttrs(['fill', 'fillEnabled'])).toEqual([undefined, false]);
      await useTool('Alt+4', 'highlighter');
      await drag(520, 400, 600, 480);
      await page.click('[data-colour="#FFF200"]');
      expect(await selectedAttrs(['fill', 'stroke', '_hlRect'])).toEqual(['#FFF200', undefined, true]);
    });

    it('switching a rectangle to an ellipse keeps its box without growing by the stroke', async () => {
      await useTool('Alt+1', 'shape');
      await drag(400, 400, 500, 480);
      await page.click('[data-shape=ellipse]');
      await page.click('[data-shape=rect]');
      expect(await selectedAttrs(['x', 'y', 'width', 'height'])).toEqual([400, 400, 100, 80]);
    });

    it('a new capture starts the step count at the start value', async () => {
      await inPage('a.engine.setters.setStepStart(5); return 0;');
      await inPage('return a.restart();');
      expect(await inPage('return a.engine.stepCounter;')).toBe(5);
      await inPage('a.engine.setters.setStepStart(1); return 0;');
    });
  });
});
