// Driving the capture overlay of the real program through WebKitWebDriver: the program with
// its console window hidden, a capture with a region dragged by the real pointer, real clicks
// on the overlay's elements.
import { readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { openConsole, PAGE_CALL, PAGE_OP, singleInstanceGuardFree } from '../bridge/webdriver.mjs';
import { waitUntil } from '../lib/waits.mjs';



// The program's console page with its window hidden, so that captures see only the desktop.
export async function start(env = {}, binary = process.argv[2]) {
  Object.assign(process.env, env);
  const { driver, session } = await openConsole(binary);
  const main = await session.current();
  const inMain = async (fn, ...args) => { await session.switchTo(main); return session.run(fn, ...args); };
  await inMain(PAGE_OP, 'window.hide');
  return { driver, session, main, call: (cmd, args) => inMain(PAGE_CALL, cmd, args) };
}

export async function overlayOf(app) {
  const { session } = app;
  return waitUntil(async () => {
    for (const h of await session.handles()) {
      await session.switchTo(h);
      try {
        if ((await session.run(PAGE_OP, 'window.label')) === 'annotator' && await session.run('() => !!window.__overlay')) return h;
      } catch { /* a page still loading */ }
    }
    return null;
  }, 'the overlay page', 60000);
}

export const O = (body) => `() => { const o = window.__overlay; const s = o.store; ${body} }`;

// A capture of the desktop with a region dragged by the real pointer; answers the overlay's handle.
export async function captureRegion(app, region, tab) {
  const overlay = await overlayOf(app);
  await app.session.switchTo(overlay);
  await app.session.run(`(tab) => { localStorage.setItem('vantrix.lastTab', tab); return true; }`, tab);
  const before = await app.session.run(O('return o.presenter?.captureId ?? 0;'));
  await app.call('start_capture');
  await app.session.switchTo(overlay);
  await app.session.waitFor(O(`return (o.presenter?.captureId ?? 0) > ${before} && !o.presenter.presenting && s.phase === 'select' && s.tab === '${tab}';`),
    'the capture to be shown', 60000);
  const { x, y, w, h } = region;
  await app.session.cmd('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
      { type: 'pointerMove', x, y, origin: 'viewport', duration: 0 },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerMove', x: x + Math.round(w / 2), y: y + Math.round(h / 2), origin: 'viewport', duration: 100 },
      { type: 'pointerMove', x: x + w, y: y + h, origin: 'viewport', duration: 100 },
      { type: 'pointerUp', button: 0 },
    ] }],
  });
  await app.session.cmd('DELETE', '/actions');
  return overlay;
}

// A real click at the middle of the element the selector names. The bars are placed again on
// a later frame once measured, so a place counts when two looks 100 ms apart agree: a click at
// a place the bar has since left lands on the picture instead.
export async function clickOn(session, selector) {
  const centre = () => session.run(`() => { const e = document.querySelector(${JSON.stringify(selector)});
    if (!e) return null; const b = e.getBoundingClientRect(); return b.width > 0 ? [b.left + b.width / 2, b.top + b.height / 2] : null; }`);
  let last = null;
  const r = await waitUntil(async () => {
    const now = await centre();
    const steady = now && last && now.join() === last.join();
    last = now;
    return steady ? now : null;
  }, selector, 20000);
  await session.cmd('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
      { type: 'pointerMove', x: Math.round(r[0]), y: Math.round(r[1]), origin: 'viewport', duration: 0 },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
    ] }],
  });
  await session.cmd('DELETE', '/actions');
}

// The parent of a process, or 0 once it is gone.
function parentOf(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]);
  } catch {
    return 0;
  }
}

// Processes of this build's program that the driver started, by their executable: the
// launcher, or the full program beside it that the launcher becomes. Only the driver's own:
// other runs of the same build may be going on beside this one, and are not this run's to end.
function runningCopies(binary, driverPid) {
  const want = [realpathSync(binary), join(dirname(realpathSync(binary)), 'vantrix-app')];
  const pids = [];
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (!want.includes(readlinkSync(`/proc/${pid}/exe`))) continue;
      let up = Number(pid);
      while (up > 1 && up !== driverPid) up = parentOf(up);
      if (up === driverPid) pids.push(Number(pid));
    } catch { /* gone, or not ours to read */ }
  }
  return pids;
}

// Ends the session and waits until the program has exited, so that the next start is not
// taken for a second launch of a program still closing; one that lingers is asked to end.
export async function stop(app, binary = process.argv[2]) {
  // Taken while the program runs: an exiting process loses its executable link before it
  // closes its files, so the link alone would let the next start meet a half-closed guard.
  const pids = runningCopies(binary, app.driver.pid);
  // Finding none would make the wait below pass at once, and the next start meet this one.
  if (pids.length === 0) throw new Error(`no running copy of ${binary} to stop`);
  await app.session.end();
  app.driver.kill();
  // What the next start needs: this run's program gone and its single-instance guard free
  // (a program exits after it drops its executable's link but before it closes its files).
  const ended = () => pids.every(exited) && singleInstanceGuardFree();
  try {
    await waitUntil(ended, 'the program to exit', 20000);
  } catch {
    for (const pid of pids) {
      try { process.kill(pid, 'SIGTERM'); } catch { /* already gone */ }
    }
    await waitUntil(ended, 'the program to exit after SIGTERM', 20000);
  }
}

// Gone, or a zombie: either way it holds no files any more.
function exited(pid) {
  try {
    return /^State:\s+Z/m.test(readFileSync(`/proc/${pid}/status`, 'utf8'));
  } catch {
    return true;
  }
}
