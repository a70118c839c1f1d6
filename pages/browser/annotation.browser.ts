// The annotation engine in Chromium on a made-up 1600 × 1200 capture in an 800 × 600 page
// (pixel ratio 2), region 100, 100, 200 × 150: drawing, the history, the arrows, the pointer
// dispatch, keys and wheel, export, and how the annotate phase looks.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { chromiumAvailable, Harness } from './harness';

const shots = process.env.VANTRIX_SCREENSHOT_DIR ?? mkdtempSync(join(tmpdir(), 'vantrix-annotate-'));

describe.skipIf(!chromiumAvailable())('annotation engine in Chromium', () => {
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
    mkdirSync(shots, { recursive: true });
    await h.start();
    h.native.settings.capture_done_mode = 'annotate';
    page = await h.open('annotate-harness.html?region=100,100,200,150&ratio=2', { viewport: { width: 800, height: 600 } });
    await page.waitForSelector('#stage-host[data-ready=true]');
  }, 180_000);
  afterAll(() => h.stop());
  beforeEach(async () => {
    await inPage(`Object.assign(a.engine.store, { shapeKind: 'rect', arrowKind: 'single', highlighterKind: 'rect', curFill: false });
      Object.assign(a.engine.store.widths, { shape: 3, arrow: 3, pen: 3, highlighter: 3 }); a.calls.length = 0; return a.restart();`);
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

  it('shows the annotate phase: eight handles on the region, the bars right-aligned below it', async () => {
    await inPage('a.engine.region = { x: 160, y: 120, w: 420, h: 260 }; return a.redraw();');
    await useTool('Alt+2', 'arrow');
    await drag(220, 330, 330, 210);
    await useTool('Alt+1', 'shape');
    await drag(360, 160, 540, 250);
    await page.waitForTimeout(100);
    const handles = await inPage<number[]>(`return a.engine.layers.regionFrame.find('.sel-handle').map((n) => n.opacity());`);
    expect(handles).toEqual([1, 1, 1, 1, 1, 1, 1, 1]);
    const tb = (await page.locator('#toolbar').boundingBox())!;
    const sb = (await page.locator('#subbar').boundingBox())!;
    expect(Math.round(tb.y)).toBe(120 + 260 + 8);
    expect(Math.round(Math.max(tb.x + tb.width, sb.x + sb.width))).toBe(160 + 420);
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
      await step('rect');
      await useTool('b', 'pen');
      const rectEdge = [380, 330] as const;
      await drag(rectEdge[0], rectEdge[1], 440, 450);
      expect((await state()).nodes).toEqual(['Rect']);
      await drag(rectEdge[0], rectEdge[1], 440, 450);
      expect((await state()).nodes).toEqual(['Rect', 'Line']);
      expect(await inPage('return a.engine.layers.annotation.getChildren().map((n) => [n.draggable(), n.listening()]);'))
        .toEqual([[false, false], [true, true]]);
    });
  });
});
