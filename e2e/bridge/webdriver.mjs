// A small WebDriver client for WebKitWebDriver: enough to start the program, run scripts in
// its pages, switch between its windows and take screenshots.
import { spawn, spawnSync } from 'node:child_process';
import { closeSync, existsSync, openSync, readdirSync, readSync, statSync } from 'node:fs';
import net from 'node:net';
import { join } from 'node:path';
import { waitUntil } from '../lib/waits.mjs';

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function startDriver(env) {
  const port = await freePort();
  const proc = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'inherit', 'inherit'] });
  const base = `http://127.0.0.1:${port}`;
  // A loaded machine can keep the driver from listening for many seconds.
  const deadline = Date.now() + 60000;
  while (Date.now() < deadline) {
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) break;
    } catch {
      await sleep(100);
    }
  }
  return { proc, base };
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(base, binary, args = []) {
    // The answer comes once the program has started and shown its first page, which under
    // load (the accessibility bus answering late among it) can take minutes.
    const res = await request(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    }, 180000);
    return new Session(base, res.sessionId);
  }

  cmd(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  // Runs `fn` (a function source taking the arguments) in the current window's page and
  // answers what its promise resolves to.
  async run(fn, ...args) {
    const script =
      'const done = arguments[arguments.length - 1];' +
      `Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))` +
      '.then(v => done({ ok: v }), e => done({ err: String(e && e.message || e) }));';
    const r = await this.cmd('POST', '/execute/async', { script, args });
    if (r && 'err' in r) throw new Error(`page script failed: ${r.err}`);
    return r.ok;
  }

  async waitFor(fn, what, timeoutMs = 20000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      let v;
      try {
        v = await this.run(fn);
      } catch {
        v = false;
      }
      if (v) return v;
      if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
      await sleep(100);
    }
  }

  // The handle of the window the session is on.
  current() {
    return this.cmd('GET', '/window');
  }

  handles() {
    return this.cmd('GET', '/window/handles');
  }

  switchTo(handle) {
    return this.cmd('POST', '/window', { handle });
  }

  navigate(url) {
    return this.cmd('POST', '/url', { url });
  }

  // The driver answers with the page's next painted frame, and a page painted directly (not
  // composited) that shows nothing new paints none: one pixel in the corner changes by one
  // level from frame to frame until the picture is taken.
  async screenshot() {
    await this.run(() => {
      const dot = document.createElement('div');
      dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
      document.documentElement.append(dot);
      let flip = false;
      const paint = () => {
        if (!dot.isConnected) return;
        flip = !flip;
        dot.style.background = flip ? 'rgba(0,0,0,0.004)' : 'rgba(0,0,0,0.008)';
        requestAnimationFrame(paint);
      };
      paint();
      globalThis.__vantrixShotDot = dot;
    });
    try {
      return Buffer.from(await this.cmd('GET', '/screenshot'), 'base64');
    } finally {
      await this.run(() => globalThis.__vantrixShotDot?.remove()).catch(() => {});
    }
  }

  async end() {
    try {
      await this.cmd('DELETE', '');
    } catch {
      // the program may already be gone
    }
  }
}

async function request(base, method, path, body, ms = 60000) {
  const r = await fetch(base + path, {
    method,
    signal: AbortSignal.timeout(ms),
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await r.json();
  if (json.value && json.value.error) throw new Error(`${method} ${path}: ${json.value.error} ${json.value.message}`);
  return json.value;
}

// What the program's log files hold now, to tell what a start adds to them.
function logSizes(dir) {
  const sizes = new Map();
  if (!dir || !existsSync(dir)) return sizes;
  for (const name of readdirSync(dir)) sizes.set(name, statSync(join(dir, name)).size);
  return sizes;
}

// Whether the program's log gained `text` since `before`.
function logGained(dir, before, text) {
  for (const [name, size] of logSizes(dir)) {
    const from = before.get(name) ?? 0;
    if (size <= from) continue;
    const fd = openSync(join(dir, name), 'r');
    try {
      const added = Buffer.alloc(size - from);
      readSync(fd, added, 0, added.length, from);
      if (added.toString('utf8').includes(text)) return true;
    } finally {
      closeSync(fd);
    }
  }
  return false;
}

// The driver picks the port of the program's remote inspector before the program binds it;
// another program of a busy machine can take it in between. The program then runs without
// letting the driver in, and the session would wait out its three minutes.
class InspectorPortTaken extends Error {}
const INSPECTOR_FAILED = 'Failed to start remote inspector server';

async function openConsoleOnce(binary, logDir) {
  const before = logSizes(logDir);
  const { proc: driver, base } = await startDriver({ ...process.env, VANTRIX_TEST_AUTOMATION: '1' });
  let session;
  let watching = true;
  try {
    const portTaken = (async () => {
      while (watching) {
        if (logGained(logDir, before, INSPECTOR_FAILED)) throw new InspectorPortTaken(INSPECTOR_FAILED);
        await sleep(200);
      }
    })();
    session = await Promise.race([Session.create(base, binary), portTaken]);
    watching = false;
    // The program loads its console page itself as it starts; on a busy machine that load can
    // cut the driver's own navigation short ("unknown error"), so the driver asks again.
    await waitUntil(() => session.navigate('app://localhost/index.html').then(() => true),
      'the driver to open the console page', 60000);
    await session.waitFor('() => !!window.__vantrixBridge', 'the bridge on the console page');
    return { driver, session };
  } catch (e) {
    watching = false;
    await session?.end().catch(() => {});
    // A program the driver started but never handed over would hold the single-instance
    // lock and take the next start's place.
    spawnSync('pkill', ['-KILL', '-P', String(driver.pid)]);
    driver.kill();
    throw e;
  }
}

// The program under a new driver (it lets the driver in only with VANTRIX_TEST_AUTOMATION)
// and a session on its console page once the bridge stands there. A start whose inspector
// port was taken is made again with a new driver, once the killed program has let go of
// its single-instance guard.
export async function openConsole(binary) {
  const logDir = process.env.XDG_DATA_HOME ? join(process.env.XDG_DATA_HOME, 'com.vantrix.app', 'logs') : null;
  for (let attempt = 1; ; attempt++) {
    try {
      return await openConsoleOnce(binary, logDir);
    } catch (e) {
      if (!(e instanceof InspectorPortTaken) || attempt >= 3) throw e;
      console.log(`the program's inspector port was taken; starting it again (attempt ${attempt + 1})`);
      await waitUntil(singleInstanceGuardFree, "the killed program's single-instance guard", 30000);
    }
  }
}

// Whether this run's single-instance guard (in its own private runtime folder) can be taken.
export function singleInstanceGuardFree() {
  const lock = join(process.env.XDG_RUNTIME_DIR ?? '', 'vantrix', 'com.vantrix.app-si.lock');
  return !existsSync(lock) || spawnSync('flock', ['-n', lock, 'true']).status === 0;
}

// Whether the program the driver started still runs (it is the driver's child).
export function programRunning(driver) {
  return spawnSync('pgrep', ['-P', String(driver.pid)]).status === 0;
}

// Ends the console's session and waits until its program is gone (its single-instance guard
// free again for the next start), then the driver.
export async function closeConsole({ driver, session }, what = 'the program to end', ms = 60000) {
  await session.end();
  await waitUntil(() => !programRunning(driver), what, ms);
  driver.kill();
}

// In-page helpers for `Session.run`: a command answered as { ok } or { err }, and an operation.
export const PAGE_CALL = `async (cmd, args) => {
  try { return { ok: await window.__vantrixBridge.invoke(cmd, args || {}) }; } catch (e) { return { err: e.message }; }
}`;
export const PAGE_OP = `(name, args) => window.__vantrixBridge.op(name, args || {})`;

// Named checks of one run: each says ok or FAIL and the run goes on; `report` prints the
// outcome and ends the process with status 1 when any failed.
export function checkList() {
  const failures = [];
  const check = async (what, fn) => {
    try {
      await fn();
      console.log(`ok   ${what}`);
    } catch (e) {
      failures.push(`${what}: ${e.message}`);
      console.log(`FAIL ${what}: ${e.stack || e.message}`);
    }
  };
  const report = () => {
    if (failures.length) {
      console.log(`\n${failures.length} check(s) failed`);
      process.exit(1);
    }
    console.log('\nall checks passed');
  };
  return { check, report };
}
