// Drives the production build of the pages in headless Chromium, served with the same
// content security policy as the program. Each page's bridge is answered by a small fake
// native side here: settings live in one record, and an event one page emits reaches every
// open page, as in the program.
import { createServer, type Server } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import type { AddressInfo } from 'node:net';
import { inflateSync } from 'node:zlib';

import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect, inject } from 'vitest';

import { CHROMIUM } from './chromium';

export const CSP =
  "default-src 'self' app:; script-src 'self' app: 'wasm-unsafe-eval'; style-src 'self' app: 'unsafe-inline'; " +
  "img-src 'self' app: data: blob:; connect-src 'self' app:; object-src 'none'; base-uri 'none'";

const MIME: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

export interface NativeState {
  settings: Record<string, unknown>;
  language: string;
  locale: string;
  failCommands: Set<string>;
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  // A test's own answers, asked before the fixed ones; a thrown error is the command's error text.
  answers: Map<string, (args: Record<string, unknown>) => unknown>;
}

export class Harness {
  // Built once for the whole run (browser/build-once.ts).
  private outDir = inject('pagesOutDir');
  private server?: Server;
  private browser?: Browser;
  readonly pages: Page[] = [];
  readonly native: NativeState = {
    settings: { ui_theme: 'system', ui_font_family: 'Microsoft YaHei', ui_font_size: 14 },
    language: 'system',
    locale: 'en-US',
    failCommands: new Set(),
    calls: [],
    answers: new Map(),
  };
  origin = '';
  errors: string[] = [];

  async start(): Promise<void> {
    this.server = createServer((req, res) => {
      const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
      const file = resolve(this.outDir, `.${path}`);
      if (!file.startsWith(this.outDir)) return void res.writeHead(403).end();
      try {
        const body = readFileSync(file);
        res.writeHead(200, { 'Content-Type': MIME[extname(file)] ?? 'application/octet-stream', 'Content-Security-Policy': CSP });
        res.end(body);
      } catch {
        res.writeHead(404).end();
      }
    });
    await new Promise<void>((r) => this.server!.listen(0, '127.0.0.1', r));
    this.origin = `http://127.0.0.1:${(this.server!.address() as AddressInfo).port}`;
    this.browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    });
  }

  async stop(): Promise<void> {
    await this.browser?.close();
    await new Promise((r) => (this.server ? this.server.close(r) : r(null)));
  }

  private answer(cmd: string, args: Record<string, unknown>): unknown {
    this.native.calls.push({ cmd, args });
    if (this.native.failCommands.has(cmd)) throw new Error(`${cmd} failed`);
    const own = this.native.answers.get(cmd);
    if (own) return own(args);
    switch (cmd) {
      case 'get_language': return this.native.language;
      case 'get_system_locale': return this.native.locale;
      case 'get_settings': return this.native.settings;
      case 'dbg_log':
      case 'bump_usage':
      case 'set_cursor_pos':
        return null;
      case 'get_ai_capability': return { avx2: true };
      default: throw new Error(`unknown command ${cmd}`);
    }
  }

  // Emitted events go to every open page, the sender included.
  async broadcast(event: string, payload: unknown): Promise<void> {
    const json = payload === undefined ? '' : JSON.stringify(payload);
    await Promise.all(this.pages.map((p) => p.evaluate(([e, j]) => (window as any).__vantrixEvent?.(e, j), [event, json] as const)));
  }

  async open(
    path: string,
    opts: { colorScheme?: 'light' | 'dark' | 'no-preference'; viewport?: { width: number; height: number } } = {},
  ): Promise<Page> {
    const context = await this.browser!.newContext({
      colorScheme: opts.colorScheme ?? 'light', viewport: opts.viewport ?? { width: 640, height: 360 },
    });
    const page = await context.newPage();
    page.on('pageerror', (e) => this.errors.push(`${path}: ${e.message}`));
    // Failed loads are reported by address below; the browser's own favicon probe is not ours.
    page.on('console', (m) => {
      if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) this.errors.push(`${path}: ${m.text()}`);
    });
    page.on('response', (r) => {
      if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) this.errors.push(`${path}: ${r.status()} ${r.url()}`);
    });
    await page.exposeBinding('__fakeNative', async (_src, message: any) => {
      if (message.kind === 'op') {
        if (message.op === 'event.emit') await this.broadcast(message.args.event, message.args.payload);
        return '';
      }
      const value = await this.answer(message.cmd, message.args ?? {});
      return value === null || value === undefined ? '' : JSON.stringify(value);
    });
    // The WebKit message handler the bridge posts to, answered from here.
    await page.addInitScript(() => {
      (window as any).webkit = { messageHandlers: { vantrix: { postMessage: (m: unknown) => (window as any).__fakeNative(m) } } };
    });
    this.pages.push(page);
    await page.goto(`${this.origin}/${path}`);
    return page;
  }
}

export const rootVar = (page: Page, name: string) =>
  page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);

// The RGB(A) of one pixel of the page as it is on the screen: a 1 × 1 screenshot, whose only
// row comes out of every PNG filter unchanged.
export async function screenPixel(page: Page, x: number, y: number): Promise<number[]> {
  const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  const idat: Buffer[] = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    if (type === 'IDAT') idat.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const row = inflateSync(Buffer.concat(idat));
  return [...row.subarray(1)];
}

// The texts inside `selector` whose colour stands out from what lies behind them by less than
// `least` (the contrast ratio of the web's accessibility guidelines, 1 to 21), as
// "text: ratio". Backgrounds are composed from the element up to the first opaque one (white
// when none is); a text over a picture or gradient is left out, as its backdrop is unknown.
export function lowContrastTexts(page: Page, selector: string, least = 3): Promise<string[]> {
  return page.evaluate(([sel, min]) => {
    type Rgba = [number, number, number, number];
    const parse = (c: string): Rgba => {
      const m = /rgba?\(([^)]+)\)/.exec(c);
      if (!m) return [0, 0, 0, 0];
      const [r, g, b, a = '1'] = m[1].split(/[\s,/]+/).filter(Boolean);
      return [Number(r), Number(g), Number(b), Number(a)];
    };
    const over = (top: Rgba, under: Rgba): Rgba =>
      [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1) as Rgba;
    const channel = (v: number) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
    const luminance = (c: Rgba) => 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
    const backdrop = (el: Element): Rgba | null => {
      const layers: Rgba[] = [];
      for (let e: Element | null = el; e; e = e.parentElement) {
        const cs = getComputedStyle(e);
        if (cs.backgroundImage !== 'none') return null;
        const c = parse(cs.backgroundColor);
        if (c[3] > 0) layers.push(c);
        if (c[3] >= 1) break;
      }
      return layers.reverse().reduce<Rgba>((under, top) => over(top, under), [255, 255, 255, 1]);
    };
    const out: string[] = [];
    const root = document.querySelector(sel);
    if (!root) return [`nothing matches ${sel}`];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const text = (n.textContent ?? '').trim();
      const el = n.parentElement;
      if (!text || !el || el.getClientRects().length === 0 || getComputedStyle(el).visibility === 'hidden') continue;
      const bg = backdrop(el);
      if (!bg) continue;
      const fg = over(parse(getComputedStyle(el).color), bg);
      const [hi, lo] = [luminance(fg), luminance(bg)].sort((a, b) => b - a);
      const ratio = (hi + 0.05) / (lo + 0.05);
      if (ratio < min) out.push(`${text}: ${ratio.toFixed(2)}`);
    }
    return out;
  }, [selector, least] as const);
}

// The engine suites' page: a made-up 1600 × 1200 capture in an 800 × 600 page (pixel ratio 2),
// the region "x,y,width,height" (100, 100, 200 × 150 unless told), in the annotate phase once
// its stage is ready. The suite's screenshots go to `shots`.
export async function openAnnotateHarness(h: Harness, shots: string, region = '100,100,200,150'): Promise<Page> {
  mkdirSync(shots, { recursive: true });
  await h.start();
  h.native.settings.capture_done_mode = 'annotate';
  const page = await h.open(`annotate-harness.html?region=${region}&ratio=2`, { viewport: { width: 800, height: 600 } });
  await page.waitForSelector('#stage-host[data-ready=true]');
  return page;
}

// Where a test file leaves its screenshots: VANTRIX_SCREENSHOT_DIR, or a temporary folder.
export const screenshotDir = (name: string): string =>
  process.env.VANTRIX_SCREENSHOT_DIR ?? mkdtempSync(join(tmpdir(), `vantrix-${name}-`));

// One harness for the tests of a describe block: started before them, with the screenshot
// folder made, and stopped after them; no test may leave a page error behind.
export function sharedHarness(shots: string): Harness {
  const h = new Harness();
  beforeAll(async () => {
    mkdirSync(shots, { recursive: true });
    await h.start();
  }, 180_000);
  afterAll(() => h.stop());
  afterEach(() => expect(h.errors).toEqual([]));
  return h;
}
