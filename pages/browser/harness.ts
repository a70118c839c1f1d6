// Drives the production build of the pages in headless Chromium, served with the same
// content security policy as the program. Each page's bridge is answered by a small fake
// native side here: settings live in one record, and an event one page emits reaches every
// open page, as in the program.
import { createServer, type Server } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import type { AddressInfo } from 'node:net';
import { inflateSync } from 'node:zlib';

import { chromium, type Browser, type Page } from 'playwright-core';
import { build } from 'vite';

export const CSP =
  "default-src 'self' app:; script-src 'self' app:; style-src 'self' app: 'unsafe-inline'; " +
  "img-src 'self' app: data: blob:; connect-src 'self' app:; object-src 'none'; base-uri 'none'";

const pagesDir = resolve(__dirname, '..');
const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';

export function chromiumAvailable(): boolean {
  try {
    return statSync(CHROMIUM).isFile();
  } catch {
    return false;
  }
}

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
}

export class Harness {
  private outDir = mkdtempSync(join(tmpdir(), 'vantrix-pages-'));
  private server?: Server;
  private browser?: Browser;
  readonly pages: Page[] = [];
  readonly native: NativeState = {
    settings: { ui_theme: 'system', ui_font_family: 'Microsoft YaHei', ui_font_size: 14 },
    language: 'system',
    locale: 'en-US',
    failCommands: new Set(),
    calls: [],
  };
  origin = '';
  errors: string[] = [];

  async start(): Promise<void> {
    // The browser tests open the test pages as well.
    process.env.VANTRIX_TEST_PAGES = '1';
    await build({
      root: pagesDir,
      logLevel: 'warn',
      build: {
        outDir: this.outDir,
        emptyOutDir: true,
        rollupOptions: { input: { fixture: join(pagesDir, 'shared/testing/fixture.html') } },
      },
    });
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
    rmSync(this.outDir, { recursive: true, force: true });
  }

  private answer(cmd: string, args: Record<string, unknown>): unknown {
    this.native.calls.push({ cmd, args });
    if (this.native.failCommands.has(cmd)) throw new Error(`${cmd} failed`);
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
      const value = this.answer(message.cmd, message.args ?? {});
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
