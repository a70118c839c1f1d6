// The editor page in Chromium (800 × 600 window): picture files opened, zoomed and saved
// back. The native side is faked inside the page: files live in a map there, read through
// "fs.readFile" and written through the raw "fs.writeFile" requests, so that the pixels of a
// saved picture are compared with the original's where they are.
import { createServer, type Server } from 'node:http';
import { readFileSync } from 'node:fs';
import { extname, resolve } from 'node:path';
import type { AddressInfo } from 'node:net';

import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import { CHROMIUM } from './chromium';
import { CSP, screenPixel } from './harness';

const MIME: Record<string, string> = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.png': 'image/png', '.json': 'application/json', '.wasm': 'application/wasm' };

// Runs in the page before its scripts: the fake native side, and the pictures' helpers.
function fakeNative(): void {
  const w = window as any;
  const files = new Map<string, Uint8Array>();
  const pictures = new Map<string, ImageData>();
  const answers: Record<string, unknown> = {
    get_language: 'system', get_system_locale: 'en-US', get_ai_capability: { avx2: true },
    get_settings: { ui_theme: 'light', ui_font_family: 'sans-serif', ui_font_size: 14 },
  };
  // A test's own answers go in here.
  w.__answers = answers;
  const base64 = (b: Uint8Array) => {
    let s = '';
    for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode(...b.subarray(i, i + 0x8000));
    return btoa(s);
  };
  w.webkit = { messageHandlers: { vantrix: { postMessage: async (m: any) => {
    if (m.kind === 'op') {
      if (m.op !== 'fs.readFile') return '';
      const bytes = files.get(m.args.path);
      if (!bytes) throw new Error('no such file');
      return JSON.stringify(base64(bytes));
    }
    return m.cmd in answers ? JSON.stringify(answers[m.cmd]) : '';
  } } } };
  // Raw writes, in pieces past the bridge's piece size.
  const pieces = new Map<string, Uint8Array[]>();
  const realFetch = window.fetch.bind(window);
  window.fetch = async (input: any, init?: any) => {
    const url = String(input);
    if (!url.startsWith('vantrix-ipc://')) return realFetch(input, init);
    const h = init.headers as Record<string, string>;
    const id = h['x-upload-id'];
    const got = [...(id ? pieces.get(id) ?? [] : []), new Uint8Array(init.body)];
    const length = got.reduce((n, p) => n + p.length, 0);
    if (id && length < Number(h['x-upload-total'])) {
      pieces.set(id, got);
      return new Response('', { status: 202 });
    }
    if (id) pieces.delete(id);
    const all = new Uint8Array(length);
    got.reduce((at, p) => (all.set(p, at), at + p.length), 0);
    files.set(decodeURIComponent(h['x-path']), all);
    return new Response('', { status: 200 });
  };
  // A picture of noise, so that any resampling of it changes nearly every pixel.
  w.__makePicture = async (path: string, width: number, height: number) => {
    const c = Object.assign(document.createElement('canvas'), { width, height });
    const ctx = c.getContext('2d')!;
    const img = ctx.createImageData(width, height);
    for (let i = 0; i < width * height; i++) {
      let v = Math.imul(i ^ 0x9e3779b9, 0x85ebca6b); v ^= v >>> 13; v = Math.imul(v, 0xc2b2ae35); v ^= v >>> 16;
      img.data.set([v & 255, (v >>> 8) & 255, (v >>> 16) & 255, 255], 4 * i);
    }
    ctx.putImageData(img, 0, 0);
    const blob = await new Promise<Blob>((r) => c.toBlob((b) => r(b!), 'image/png'));
    files.set(path, new Uint8Array(await blob.arrayBuffer()));
    pictures.set(path, ctx.getImageData(0, 0, width, height));
  };
  // The pixels of the file as it is now, kept under `name`.
  const saved = new Map<string, ImageData>();
  w.__keepSaved = async (path: string, name: string) => {
    const bytes = files.get(path);
    if (!bytes) throw new Error(`nothing written to ${path}`);
    files.delete(path);
    const bmp = await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' }), { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const c = Object.assign(document.createElement('canvas'), { width: bmp.width, height: bmp.height });
    const ctx = c.getContext('2d')!;
    ctx.drawImage(bmp, 0, 0);
    saved.set(name, ctx.getImageData(0, 0, bmp.width, bmp.height));
    return [bmp.width, bmp.height];
  };
  // RGBA of one pixel of a picture kept by __keepSaved.
  w.__savedPixel = (name: string, x: number, y: number) => {
    const p = saved.get(name)!;
    return [...p.data.subarray(4 * (y * p.width + x), 4 * (y * p.width + x) + 4)];
  };
  // How many pixels of the box (picture pixels; a circle inscribed in it when `round`) differ
  // by more than `tolerance` in a colour channel between two pictures ('original' is the
  // picture the file was made from), and how many were compared.
  w.__differing = (path: string, a: string, b: string, box: number[], tolerance: number, round = false) => {
    const get = (n: string) => (n === 'original' ? pictures.get(path) : saved.get(n))!;
    const p = get(a), q = get(b);
    const [x0, y0, bw, bh] = box;
    let differ = 0, seen = 0;
    for (let y = y0; y < y0 + bh; y++) {
      for (let x = x0; x < x0 + bw; x++) {
        if (round && (x + 0.5 - x0 - bw / 2) ** 2 + (y + 0.5 - y0 - bh / 2) ** 2 > (bw / 2) ** 2) continue;
        const i = 4 * (y * p.width + x);
        seen++;
        if (Math.max(...[0, 1, 2].map((c) => Math.abs(p.data[i + c] - q.data[i + c]))) > tolerance) differ++;
      }
    }
    return [differ, seen];
  };
}

describe('the image editor in Chromium', () => {
  const outDir = inject('pagesOutDir');
  let server: Server;
  let browser: Browser;
  let page: Page;
  const errors: string[] = [];

  const editor = <T>(fn: string, arg?: unknown): Promise<T> =>
    page.evaluate(`((arg) => { const e = window.__editor; ${fn} })(${JSON.stringify(arg ?? null)})`) as Promise<T>;
  const open = async (path: string, width: number, height: number) => {
    await page.evaluate(([p, w, h]) => (window as any).__makePicture(p, w, h), [path, width, height] as const);
    await page.evaluate((p) => (window as any).__vantrixEvent('editor-load-image', JSON.stringify(p)), path);
    await page.waitForFunction((p) => (window as any).__editor?.state.currentFile === p, path);
  };
  const save = async (path: string, name: string) => {
    await editor('return e.image.saveTo(arg).then(() => 0);', path);
    return page.evaluate(([p, n]) => (window as any).__keepSaved(p, n), [path, name] as const);
  };
  const differing = (path: string, a: string, b: string, box: number[], tolerance: number, round = false) =>
    page.evaluate(([p, x, y, bx, t, r]) => (window as any).__differing(p, x, y, bx, t, r), [path, a, b, box, tolerance, round] as const) as Promise<[number, number]>;
  // Page coordinates of a picture pixel at the current layout.
  const at = async (px: number, py: number): Promise<[number, number]> => {
    const [x, y, lay] = await editor<[number, number, { offX: number; offY: number; ratio: number }]>(
      'const r = e.engine.stage.content.getBoundingClientRect(); return [r.left, r.top, e.image.layout()];');
    return [x + lay.offX + px / lay.ratio, y + lay.offY + py / lay.ratio];
  };
  const drag = async (from: [number, number], to: [number, number]) => {
    await page.mouse.move(...from);
    await page.mouse.down();
    await page.mouse.move((from[0] + to[0]) / 2, (from[1] + to[1]) / 2, { steps: 3 });
    await page.mouse.move(...to, { steps: 3 });
    await page.mouse.up();
  };
  const useTool = async (key: string, tool: string) => {
    if ((await editor('return e.engine.store.currentTool;')) !== tool) await page.keyboard.press(key);
    expect(await editor('return e.engine.store.currentTool;')).toBe(tool);
  };
  const zoomTo = async (percent: number) => {
    expect(await editor('return e.image.setZoom(arg);', percent)).toBe(percent);
  };

  beforeAll(async () => {
    server = createServer((req, res) => {
      const file = resolve(outDir, `.${decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname)}`);
      if (!file.startsWith(outDir)) return void res.writeHead(403).end();
      try {
        const body = readFileSync(file);
        res.writeHead(200, { 'Content-Type': MIME[extname(file)] ?? 'application/octet-stream', 'Content-Security-Policy': CSP }).end(body);
      } catch {
        res.writeHead(404).end();
      }
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--no-sandbox', '--disable-gpu'] });
  }, 180_000);
  afterAll(async () => {
    await browser?.close();
    await new Promise((r) => server.close(r));
  });
  afterEach(async () => {
    await page?.context().close();
    expect(errors).toEqual([]);
  });

  // A fresh page for every test: each opens its own picture.
  async function openPage(): Promise<void> {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 }, colorScheme: 'light' });
    page = await context.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) errors.push(m.text()); });
    await page.addInitScript(fakeNative);
    await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/editor.html`);
    await page.waitForFunction(() => !!(window as any).__editor);
  }

  // The pixel ratio comes from the width; a height rounded on its own made the render a row
  // off, and the saved picture a resampled one.
  it.each([
    [1920, 1080, 0], [2560, 1440, 0], [1366, 768, 0], [1000, 999, 0], [1333, 777, 0], [1333, 777, 37], [300, 2000, 0], [1600, 1200, 0],
  ])('saves an unedited %i × %i picture (zoom %i, 0 = fit) with its own pixels', async (width, height, zoom) => {
    await openPage();
    const path = `/pics/plain-${width}x${height}.png`;
    await open(path, width, height);
    if (zoom) await zoomTo(zoom);
    expect(await save(path, 'plain')).toEqual([width, height]);
    expect(await differing(path, 'original', 'plain', [0, 0, width, height], 0)).toEqual([0, width * height]);
  });

  it('a mosaic, a magnifier and an emoji keep covering what they covered after a zoom change', async () => {
    await openPage();
    const path = '/pics/covered.png';
    await open(path, 1600, 1200);
    await editor("Object.assign(e.engine.store, { mosaicKind: 'mosaic', curEmoji: '😀' }); e.engine.store.scales.emoji = 1; e.engine.store.magnifier.zoom = 2; return 0;");
    // In picture pixels: the mosaic over (100, 100)-(500, 400), the magnifier inscribed in
    // (700, 100)-(1100, 500), the emoji round (400, 800).
    await useTool('Alt+5', 'mosaic');
    await drag(await at(100, 100), await at(500, 400));
    await useTool('Alt+9', 'magnifier');
    await drag(await at(700, 100), await at(1100, 500));
    await useTool('Alt+8', 'emoji');
    await page.mouse.click(...(await at(400, 800)));
    expect(await editor("return e.engine.layers.annotation.getChildren().map((n) => n.getAttr('_isMosaic') ? 'mosaic' : n.getAttr('_isMagnifier') ? 'magnifier' : n.getAttr('_isStamp') ? 'emoji' : n.getClassName());"))
      .toEqual(['mosaic', 'magnifier', 'emoji']);
    const emojiBox = await editor<number[]>(`const n = e.engine.layers.annotation.getChildren()[2], b = n.getClientRect({ relativeTo: e.engine.stage }), l = e.image.layout();
      return [Math.floor((b.x - l.offX) * l.ratio), Math.floor((b.y - l.offY) * l.ratio), Math.ceil(b.width * l.ratio), Math.ceil(b.height * l.ratio)];`);
    const mosaic = [104, 104, 392, 292];
    const lens = [706, 106, 388, 388];
    await save(path, 'fit');
    await zoomTo(100);
    await save(path, 'zoomed');
    // What the mosaic hides is nowhere in clear, before or after.
    for (const name of ['fit', 'zoomed']) {
      const [hidden, seen] = await differing(path, 'original', name, mosaic, 8);
      expect(seen - hidden, name).toBeLessThan(seen * 0.02);
    }
    // The lens and the emoji look as they did (they changed the picture, and changed it alike).
    for (const [box, round] of [[lens, true], [emojiBox, false]] as const) {
      const [changed, seen] = await differing(path, 'original', 'fit', box, 40, round);
      expect(changed).toBeGreaterThan(seen * 0.3);
      const [moved] = await differing(path, 'fit', 'zoomed', box, 40, round);
      expect(moved, JSON.stringify(box)).toBeLessThan(seen * 0.03);
    }
  });

  // Their sizes were fixed in screen pixels when they were made: a mosaic's blocks, a text's
  // margin and an arrow head's base. Kept so, a zoom-in made the blocks narrower on the
  // picture (what the mosaic hid could be read again), moved the text and shrank the head.
  it('a mosaic, a text and an arrow save the same pixels at every zoom', async () => {
    await openPage();
    const path = '/pics/zoomed-sizes.png';
    await open(path, 1600, 1200);
    await editor("Object.assign(e.engine.store, { mosaicKind: 'mosaic', curFontSize: 24, curColor: '#ED1C24' }); return 0;");
    await useTool('Alt+5', 'mosaic');
    await drag(await at(100, 100), await at(500, 400));
    await useTool('Alt+2', 'arrow');
    await drag(await at(700, 200), await at(1100, 500));
    await useTool('Alt+6', 'text');
    await page.mouse.click(...(await at(300, 700)));
    await page.keyboard.type('Zoom');
    await page.keyboard.press('Escape');
    expect(await editor('return e.engine.layers.annotation.getChildren().length;')).toBe(3);
    await save(path, 'fit');
    // The mosaic's inside (its edges follow the node's rounding), the arrow's head and the text, with room around.
    const boxes = { mosaic: [110, 110, 380, 280], arrowHead: [1040, 440, 70, 70], text: [250, 650, 300, 150] };
    for (const zoom of [100, 30]) {
      await zoomTo(zoom);
      const name = `at${zoom}`;
      await save(path, name);
      for (const [what, box] of Object.entries(boxes)) {
        const [moved, seen] = await differing(path, 'fit', name, box, what === 'mosaic' ? 4 : 40);
        expect(moved, `${what} at ${zoom} %`).toBeLessThan(seen * 0.03);
      }
    }
  });

  it('undone and erased shapes come back after a zoom change and a window resize where they were on the picture', async () => {
    await openPage();
    const path = '/pics/redo.png';
    await open(path, 1600, 1200);
    await useTool('Alt+1', 'shape');
    await drag(await at(200, 200), await at(600, 500));
    await drag(await at(900, 300), await at(1300, 900));
    // Where each rectangle lies on the picture, in picture pixels, in the order drawn.
    const places = () => editor<number[][]>(`const l = e.image.layout();
      return [...e.engine.layers.annotation.getChildren()].sort((a, b) => a._id - b._id)
        .map((n) => [(n.x() - l.offX) * l.ratio, (n.y() - l.offY) * l.ratio, n.width() * l.ratio, n.height() * l.ratio]);`);
    const drawn = await places();
    expect(drawn).toHaveLength(2);
    // The first goes by the eraser, the second by undo: both wait on the redo list.
    await useTool('Alt+0', 'eraser');
    await page.mouse.click(...(await at(400, 350)));
    await page.keyboard.press('Control+z');
    expect(await places()).toEqual([]);
    // A zoom change, a window resize (refitted a moment later) and another zoom change.
    await zoomTo(40);
    const before = await editor<number>('return e.image.layout().offX;');
    await page.setViewportSize({ width: 1000, height: 700 });
    await page.waitForFunction((x) => (window as any).__editor.image.layout().offX !== x, before);
    await zoomTo(100);
    await page.keyboard.press('Control+y');
    await page.keyboard.press('Control+y');
    const back = await places();
    expect(back).toHaveLength(2);
    back.flat().forEach((v, i) => expect(v, `value ${i}`).toBeCloseTo(drawn.flat()[i], 2));
  });

  it('an arrow built click by click keeps its fixed points on the picture through a zoom change', async () => {
    await openPage();
    await open('/pics/arrow.png', 1600, 1200);
    await useTool('Alt+2', 'arrow');
    await page.mouse.click(...(await at(200, 200)));
    await page.mouse.click(...(await at(600, 500)));
    await zoomTo(100);
    await page.mouse.click(...(await at(250, 250)));
    await page.mouse.click(...(await at(250, 250)), { button: 'right' });
    const points = await editor<number[]>(`const l = e.image.layout(), n = e.engine.layers.annotation.getChildren()[0];
      return n.points().map((v, i) => ((i % 2 ? n.y() : n.x()) + v - (i % 2 ? l.offY : l.offX)) * l.ratio);`);
    expect(points).toHaveLength(6);
    points.forEach((v, i) => expect(v, `value ${i}`).toBeCloseTo([200, 200, 600, 500, 250, 250][i], 0));
  });

  // How far the selected node's handles and dashed outline lie from where they belong, in
  // screen pixels: each endpoint handle on its point, the outline on the node's box.
  const aidsOffset = () => editor<{ handles: number; outline: number | null; drift: number }>(`
    const eng = e.engine, n = eng.transformer.nodes()[0], t = n.getAbsoluteTransform();
    const pts = n.getAttr('points') ?? [];
    let drift = 0;
    eng.endpointHandles.forEach((h, i) => {
      const want = t.point({ x: pts[2 * i], y: pts[2 * i + 1] }), got = h.absolutePosition();
      drift = Math.max(drift, Math.abs(got.x - want.x), Math.abs(got.y - want.y));
    });
    const o = eng.outlines.selection;
    let outline = null;
    if (o.visible()) {
      const b = n.getClientRect({ skipShadow: true, relativeTo: eng.stage });
      outline = Math.max(Math.abs(o.x() - b.x), Math.abs(o.y() - b.y), Math.abs(o.width() - b.width), Math.abs(o.height() - b.height));
    }
    return { handles: eng.endpointHandles.length, outline, drift };`);

  // A new layout moved the nodes but left the selected one's aids where they were: a stale
  // endpoint handle, dragged, threw the arrow's end to its old place plus the drag.
  it.each([
    ['an arrow', 'Alt+2', 'arrow', 2, false],
    ['a mosaic', 'Alt+5', 'mosaic', 0, true],
    ['an emoji', 'Alt+8', 'emoji', 0, true],
  ] as const)('the handles and outline of %s stay on it through a zoom and a window resize', async (_, key, tool, handles, outlined) => {
    await openPage();
    await open('/pics/aids.png', 800, 500);
    await editor("Object.assign(e.engine.store, { mosaicKind: 'mosaic', curEmoji: '😀' }); e.engine.store.scales.emoji = 1; return 0;");
    await useTool(key, tool);
    if (tool === 'emoji') await page.mouse.click(...(await at(400, 300)));
    else await drag(await at(300, 250), await at(500, 350));
    expect(await editor('return e.engine.transformer.nodes().length;')).toBe(1);
    const placed = await aidsOffset();
    expect(placed.handles).toBe(handles);
    expect(placed.outline !== null).toBe(outlined);
    // Two notches of Ctrl+wheel over the picture, then a window resize (refitted a moment later).
    const zoom = await editor<number>('return e.image.currentZoom();');
    await page.mouse.move(...(await at(400, 250)));
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.mouse.wheel(0, -100);
    await page.keyboard.up('Control');
    await page.waitForFunction((z) => (window as any).__editor.image.currentZoom() === z + 10, zoom);
    const zoomed = await aidsOffset();
    const before = await editor<number>('return e.image.layout().offX;');
    await page.setViewportSize({ width: 1000, height: 700 });
    await page.waitForFunction((x) => (window as any).__editor.image.layout().offX !== x, before);
    const resized = await aidsOffset();
    for (const [when, seen] of [['zoomed', zoomed], ['resized', resized]] as const) {
      expect(seen.drift, when).toBeLessThan(0.01);
      if (outlined) expect(seen.outline, when).toBeLessThan(0.01);
    }
    if (tool !== 'arrow') return;
    // The tip's handle, dragged 10 screen pixels right, takes the tip with it and leaves the
    // tail (a press that missed the handle dragged the whole arrow instead).
    const [tx, ty] = await at(500, 350);
    await drag([tx, ty], [tx + 10, ty]);
    const ends = await editor<number[]>(`const l = e.image.layout(), n = e.engine.layers.annotation.getChildren()[0], t = n.getAbsoluteTransform(), pts = n.points();
      return [0, 2].flatMap((i) => { const p = t.point({ x: pts[i], y: pts[i + 1] }); return [(p.x - l.offX) * l.ratio, (p.y - l.offY) * l.ratio]; }).concat(10 * l.ratio);`);
    [300, 250, 500 + ends[4], 350].forEach((v, i) => expect(ends[i], `value ${i}`).toBeCloseTo(v, 0));
    expect(await editor('return e.engine.layers.annotation.getChildren().length;')).toBe(1);
  });

  // A text's hover outline stands where the pointer found it: a new layout under a pointer
  // that has not moved must not leave it beside the text.
  it("a text's hover outline does not stay behind a zoom", async () => {
    await openPage();
    await open('/pics/hover.png', 800, 500);
    await editor("Object.assign(e.engine.store, { curFontSize: 32 }); return 0;");
    await useTool('Alt+6', 'text');
    await page.mouse.click(...(await at(300, 250)));
    await page.keyboard.type('Hover');
    await page.keyboard.press('Escape');
    const [x, y] = await at(330, 265);
    await page.mouse.move(x - 5, y - 5);
    await page.mouse.move(x, y);
    await page.waitForFunction(() => (window as any).__editor.engine.outlines.textHover.visible());
    const zoom = await editor<number>('return e.image.currentZoom();');
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.mouse.wheel(0, -100);
    await page.keyboard.up('Control');
    await page.waitForFunction((z) => (window as any).__editor.image.currentZoom() === z + 10, zoom);
    const off = await editor<number | null>(`const eng = e.engine, o = eng.outlines.textHover;
      if (!o.visible()) return null;
      const b = eng.layers.annotation.getChildren()[0].getClientRect({ relativeTo: eng.stage });
      return Math.max(Math.abs(o.x() - b.x), Math.abs(o.y() - b.y));`);
    if (off !== null) expect(off).toBeLessThan(3);
  });

  // The checkerboard lies under the picture, tiled from its top-left corner (grey squares at
  // the top-left and bottom-right of each 16 px tile), and follows it to another zoom; the
  // saved picture keeps its transparency.
  it('shows a checkerboard through the part a cut-out made transparent', async () => {
    await openPage();
    const path = '/pics/cutout.png';
    await open(path, 1600, 1200);
    // The answer keeps the picture's left half, in red, and removes the right half.
    await page.evaluate(() => {
      const c = Object.assign(document.createElement('canvas'), { width: 1600, height: 1200 });
      const ctx = c.getContext('2d')!;
      ctx.fillStyle = '#ff0000';
      ctx.fillRect(0, 0, 800, 1200);
      (window as any).__answers.ai_remove_bg = c.toDataURL('image/png').split(',')[1];
    });
    await page.click('[data-action=cutout]');
    await page.waitForFunction(() => (window as any).__editor.engine.transparency);
    const grey = [200, 204, 212], white = [255, 255, 255];
    for (const zoom of [0, 30]) {
      if (zoom) await zoomTo(zoom);
      // Squares of the tile in the removed half, by their offset from the picture's corner in
      // screen pixels, and a point of the kept half.
      const ratio = await editor<number>('return e.image.layout().ratio;');
      const x0 = 16 * Math.ceil(1200 / ratio / 16), y0 = 16 * Math.ceil(800 / ratio / 16);
      const seen = [];
      for (const [dx, dy] of [[4, 4], [12, 4], [4, 12], [12, 12]]) {
        const [x, y] = await at((x0 + dx) * ratio, (y0 + dy) * ratio);
        seen.push(await screenPixel(page, Math.floor(x), Math.floor(y)));
      }
      expect(seen, `zoom ${zoom}`).toEqual([grey, white, white, grey]);
      const [kx, ky] = await at(400, 800);
      expect(await screenPixel(page, Math.floor(kx), Math.floor(ky))).toEqual([255, 0, 0]);
    }
    await save(path, 'cut');
    expect(await page.evaluate(() => (window as any).__savedPixel('cut', 1200, 600))).toEqual([0, 0, 0, 0]);
    expect(await page.evaluate(() => (window as any).__savedPixel('cut', 400, 600))).toEqual([255, 0, 0, 255]);
  });
});
