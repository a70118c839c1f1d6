// Dialogs and the capture overlay: a message shown while no capture is up, another window's
// dialog left open under a capture, and a save dialog the overlay's page opened, when that
// page closes its own window while the dialog is open: the dialog still closes by the user's
// Escape, the program goes on, and nothing is done to the window that went (GTK says so in
// the log when something is).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { checkList, PAGE_OP } from '../bridge/webdriver.mjs';
import { waitUntil } from '../lib/waits.mjs';
import { O, overlayOf, start, stop } from '../ocr/overlay-driver.mjs';

const [binary] = process.argv.slice(2);
const { check, report } = checkList();
const visible = () => {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '.'], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
};
const logText = () => {
  const logs = join(process.env.XDG_DATA_HOME, 'com.vantrix.app', 'logs');
  return readdirSync(logs).map((f) => readFileSync(join(logs, f), 'utf8')).join('\n');
};

const app = await start({}, binary);
try {
  // A failed automatic save says so once the overlay has gone: its message must not hold the
  // whole program modal, or the next capture comes up deaf over the screen.
  await check('a message shown while no capture is up leaves the next capture its keys', async () => {
    const overlay = await overlayOf(app);
    await app.session.switchTo(overlay);
    const before = visible();
    await app.session.run(`() => { window.__vantrixBridge.op('dialog.message', { message: 'Save failed', kind: 'error' }).catch(() => {}); return true; }`);
    const message = await waitUntil(() => visible().find((w) => !before.includes(w)), 'the message', 30000);
    await app.session.switchTo(app.main);
    await app.call('start_capture');
    await app.session.switchTo(overlay);
    await app.session.waitFor(O("return o.presenter && !o.presenter.presenting && s.phase === 'select';"), 'the capture to be shown', 60000);
    execFileSync('xdotool', ['key', 'Escape']);
    await app.session.waitFor(O('return s.escConfirm.show || o.presenter.presenting;'), 'the overlay to take Escape', 30000);
    if (await app.session.run(O('return s.escConfirm.show;'))) execFileSync('xdotool', ['key', 'Return']);
    await app.session.waitFor(O('return o.presenter.presenting;'), 'the capture to end', 30000);
    execFileSync('xdotool', ['windowactivate', '--sync', message, 'key', 'Return']);
    await waitUntil(() => !visible().includes(message), 'the message to close', 30000);
  });

  // A modal dialog belongs to its own window: left open there, it must not take a capture's
  // clicks and keys, with the dialog hidden beneath the overlay.
  await check("another window's open dialog leaves a capture its pointer and keys", async () => {
    const overlay = await overlayOf(app);
    await app.session.switchTo(app.main);
    const before = visible();
    await app.session.run(`() => { window.__vantrixBridge.op('dialog.save', { defaultPath: 'x.png' }).catch(() => {}); return true; }`);
    const dialog = await waitUntil(() => visible().find((w) => !before.includes(w)), 'the save dialog', 30000);
    await app.call('start_capture');
    await app.session.switchTo(overlay);
    await app.session.waitFor(O("return o.presenter && !o.presenter.presenting && s.phase === 'select';"), 'the capture to be shown', 60000);
    execFileSync('xdotool', ['mousemove', '200', '200', 'mousedown', '1', 'mousemove', '300', '300', 'mousemove', '400', '350', 'mouseup', '1']);
    await app.session.waitFor(O("return s.phase === 'annotate';"), 'the drag to select a region', 30000);
    execFileSync('xdotool', ['key', 'Escape']);
    await app.session.waitFor(O('return s.escConfirm.show || o.presenter.presenting;'), 'the overlay to take Escape', 30000);
    if (await app.session.run(O('return s.escConfirm.show;'))) execFileSync('xdotool', ['key', 'Return']);
    await app.session.waitFor(O('return o.presenter.presenting;'), 'the capture to end', 30000);
    assert.ok(visible().includes(dialog), 'the dialog is still open');
    execFileSync('xdotool', ['windowactivate', '--sync', dialog, 'key', 'Escape']);
    await waitUntil(() => !visible().includes(dialog), 'the dialog to close', 30000);
  });

  await check('a dialog outliving its overlay closes by Escape and touches nothing of the window that went', async () => {
    const overlay = await overlayOf(app);
    await app.call('start_capture');
    await app.session.switchTo(overlay);
    await app.session.waitFor(O("return o.presenter && !o.presenter.presenting && s.phase === 'select';"), 'the capture to be shown', 60000);
    const before = visible();
    await app.session.run(`() => { window.__vantrixBridge.op('dialog.save', { defaultPath: 'x.png' }).catch(() => {}); return true; }`);
    const dialog = await waitUntil(() => visible().find((w) => !before.includes(w)), 'the save dialog', 30000);
    await app.session.run(`() => { window.__vantrixBridge.op('window.close'); return true; }`).catch(() => {});
    await app.session.switchTo(app.main);
    await waitUntil(async () => !(await app.session.run(PAGE_OP, 'test.windows')).includes('annotator'), 'the overlay to go', 30000);
    execFileSync('xdotool', ['windowactivate', '--sync', dialog, 'key', 'Escape']);
    await waitUntil(() => !visible().includes(dialog), 'the dialog to close', 30000);
    assert.ok('ok' in await app.call('get_settings'), 'the program answers');
    const touched = logText().split('\n').filter((l) => /GTK_IS_WIDGET|invalid unclassed pointer/.test(l));
    assert.deepEqual(touched, []);
  });
} finally {
  await stop(app, binary);
}

report();
